#include "pinyin.hpp"

#include "quorvel_core/normalize.hpp"
#include "pinyin_table.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {

PinyinForms pinyin_forms(std::string_view text) {
  std::string full;
  std::string initials;
  full.reserve(text.size() * 2);
  initials.reserve(text.size());
  utf8::for_each(text, [&](char32_t c, std::size_t pos, std::size_t length) {
    const std::string_view reading = pinyin_table::reading(c);
    if (!reading.empty()) {
      full.append(reading);
      initials.append(reading.substr(0, utf8::decode(reading, 0).length));
    } else if (!is_white_space(c)) {
      full.append(text.substr(pos, length));
      initials.append(text.substr(pos, length));
    }
  });
  return {normalize(full), normalize(initials)};
}

}  // namespace quorvel_core
