#pragma once
// The ICU route of normalize, taken for every text the fast route cannot prove unchanged by NFKC and folding.

#include <string>
#include <string_view>

namespace quorvel_core::detail {

// NFKC, then full case folding, of `text` as given (no trimming).
std::string nfkc_fold_icu(std::string_view text);

}  // namespace quorvel_core::detail
