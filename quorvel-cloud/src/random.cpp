/*
 * Fills buffers and new keys from the system's entropy source. Key generators call fill_random,
 * which passes getentropy to the chunked loop in fill_from, and they return a key only when every
 * byte was filled.
 */
#include <unistd.h>

#include <algorithm>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "random_source.hpp"

namespace quorvel_cloud::detail {

std::expected<void, std::string> fill_from(std::span<std::uint8_t> buffer, EntropySource source) {
  for (std::size_t offset = 0; offset < buffer.size(); offset += entropy_chunk) {
    // The last chunk takes what is left: 600 bytes are fetched as 256, 256 and 88. An empty buffer
    // makes no call and succeeds.
    const std::size_t length = std::min(entropy_chunk, buffer.size() - offset);
    if (source(buffer.data() + offset, length) != 0) {
      // The whole buffer is wiped, including chunks already filled, so a partly random key cannot
      // be used by mistake.
      wipe(buffer.data(), buffer.size());
      return std::unexpected(std::string(texts::random_unavailable));
    }
  }
  return {};
}

}  // namespace quorvel_cloud::detail

namespace quorvel_cloud::crypto {

std::expected<void, std::string> fill_random(std::span<std::uint8_t> buffer) {
  return detail::fill_from(buffer, [](void* data, std::size_t length) { return ::getentropy(data, length); });
}

std::expected<MasterKey, std::string> generate_master_key() {
  MasterKey key;
  if (auto filled = fill_random(key.span()); !filled) return std::unexpected(filled.error());
  return key;
}

std::expected<RecoveryKey, std::string> generate_recovery_key() {
  RecoveryKey key;
  if (auto filled = fill_random(key.span()); !filled) return std::unexpected(filled.error());
  return key;
}

}  // namespace quorvel_cloud::crypto
