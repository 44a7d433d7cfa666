/*
 * Keeps secret bytes in a move-only style holder that zeroes them on destruction, using
 * sodium_memzero because the compiler may not optimise that write away.
 */
#include "quorvel_cloud/secret.hpp"

#include <sodium.h>

namespace quorvel_cloud {

void wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) sodium_memzero(data, size);
}

void wipe(std::string& text) noexcept { wipe(text.data(), text.size()); }

void wipe(Bytes& bytes) noexcept { wipe(bytes.data(), bytes.size()); }

SecretBytes::SecretBytes(std::size_t size) : bytes_(size) {}

SecretBytes::SecretBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // Zero the old contents first: the move replaces their buffer, which would otherwise be
    // released with the secret in it.
    wipe(bytes_);
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

SecretBytes::~SecretBytes() { wipe(bytes_); }

}  // namespace quorvel_cloud
