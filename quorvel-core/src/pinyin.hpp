#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quorvel_core {

struct PinyinForms {
  std::string full;      // every Han character replaced by its reading
  std::string initials;  // every Han character replaced by the first letter of its reading
};

// Characters without a reading are kept in both forms, except white space, which is dropped. Both forms are
// returned normalised.
PinyinForms pinyin_forms(std::string_view text);

}  // namespace quorvel_core
