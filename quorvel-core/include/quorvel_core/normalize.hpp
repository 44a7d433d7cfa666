#pragma once
// The one comparison form of names (aliases, titles, categories, targets, queries) and the character classes
// the command rules use.

#include <string>
#include <string_view>

namespace quorvel_core {

// Trims white space at both ends, applies Unicode NFKC, then full case folding (no Turkic mappings). The result
// is not normalised again after folding and may be empty. Never fails: bytes that are not UTF-8 become U+FFFD.
std::string normalize(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);

// `text` without the white space at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace quorvel_core
