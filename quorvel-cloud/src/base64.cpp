#include "quorvel_cloud/base64.hpp"

#include <sodium.h>

namespace quorvel_cloud {

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  const std::size_t capacity = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(capacity, '\0');
  sodium_bin2base64(out.data(), capacity, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(capacity - 1);  // the terminating NUL
  return out;
}

std::optional<Bytes> decode_base64(std::string_view text) {
  // Canonical standard Base64 is exactly 4 characters per 3 bytes, padding included.
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return Bytes{};
  Bytes out(text.size() / 4 * 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No ignore set: white space is refused. libsodium refuses missing padding and non-zero unused bits; checking
  // `end` refuses anything it stopped before.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace quorvel_cloud
