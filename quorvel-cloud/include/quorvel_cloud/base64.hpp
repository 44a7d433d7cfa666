#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding). Only the canonical form is read back: every sealed blob and
// signature has exactly one accepted spelling.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quorvel_cloud/secret.hpp"

namespace quorvel_cloud {

std::string encode_base64(std::span<const std::uint8_t> bytes);

// None unless the text is canonical: padding present and correct, no white space or line breaks, no URL-safe
// characters, unused bits of the last character zero.
std::optional<Bytes> decode_base64(std::string_view text);

}  // namespace quorvel_cloud
