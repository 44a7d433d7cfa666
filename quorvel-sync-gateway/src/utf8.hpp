#pragma once
// The little UTF-8 handling the gateway needs itself: validity of decrypted bodies and downloaded signatures,
// and trimming of user-given addresses.

#include <string_view>

namespace quorvel_sync_gateway {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text);

// Removes characters with the Unicode White_Space property from both ends. Text that is not UTF-8 is trimmed of
// ASCII white space only.
std::string_view trim_white_space(std::string_view text);

}  // namespace quorvel_sync_gateway
