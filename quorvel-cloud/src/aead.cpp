// The sealed blob: 0x01 | nonce (24) | XChaCha20-Poly1305 ciphertext | tag (16). A random 192-bit nonce per seal
// makes reuse under one key negligible without any counter state.
#include <sodium.h>

#include <cstring>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "sodium_init.hpp"

namespace quorvel_cloud::crypto {

namespace {
// libsodium takes unsigned char pointers. Nothing is copied and no terminator is implied, so the
// length must be passed beside the pointer.
const unsigned char* ad_bytes(std::string_view associated_data) {
  return reinterpret_cast<const unsigned char*>(associated_data.data());
}
}  // namespace

// The result depends on the arguments alone. The caller must therefore never pass the same nonce
// twice with one key for different plaintexts; seal() meets this by drawing a random one.
Bytes seal_with_nonce(const SecretKey& key, std::span<const std::uint8_t, nonce_size> nonce,
                      std::string_view associated_data, std::span<const std::uint8_t> plaintext) {
  detail::ensure_sodium();
  // By the layout above the overhead is 1 + 24 + 16 = 41 bytes, so 100 bytes of plaintext give a
  // blob of 141.
  Bytes blob(blob_overhead + plaintext.size());
  blob[0] = blob_version;
  std::memcpy(blob.data() + 1, nonce.data(), nonce_size);
  unsigned long long written = 0;
  // Ciphertext and tag fill the rest of the blob exactly, so the reported length is not needed.
  // The associated data is authenticated but not stored: open() must be given the same text again.
  crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + 1 + nonce_size, &written, plaintext.data(), plaintext.size(),
                                             ad_bytes(associated_data), associated_data.size(), nullptr, nonce.data(),
                                             key.data());
  return blob;
}

std::expected<Bytes, std::string> seal(const SecretKey& key, std::string_view associated_data,
                                       std::span<const std::uint8_t> plaintext) {
  std::array<std::uint8_t, nonce_size> nonce{};
  // Without random bytes nothing is encrypted; going on would use the all-zero nonce for every
  // such call.
  if (auto filled = fill_random(nonce); !filled) return std::unexpected(filled.error());
  return seal_with_nonce(key, nonce, associated_data, plaintext);
}

std::expected<SecretBytes, std::string> open(const SecretKey& key, std::string_view associated_data,
                                             std::span<const std::uint8_t> blob) {
  detail::ensure_sodium();
  // The size test has to come first: it keeps blob[0] from reading an empty span and the
  // subtractions below from wrapping around.
  if (blob.size() < blob_overhead || blob[0] != blob_version) {
    return std::unexpected(std::string(texts::cannot_decrypt));
  }
  const std::uint8_t* nonce = blob.data() + 1;
  const std::uint8_t* sealed = nonce + nonce_size;
  // For a blob of 141 bytes this is 116, ciphertext plus tag; taking off the tag leaves 100 bytes
  // of plaintext.
  const std::size_t sealed_size = blob.size() - 1 - nonce_size;
  SecretBytes plaintext(sealed_size - tag_size);
  unsigned long long length = 0;
  // A non-zero result means the tag did not match, whether through another key, other associated
  // data or a changed byte. The buffer is then released by its destructor, which zeroes it.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &length, nullptr, sealed, sealed_size,
                                                 ad_bytes(associated_data), associated_data.size(), nonce,
                                                 key.data()) != 0) {
    return std::unexpected(std::string(texts::cannot_decrypt));
  }
  return plaintext;
}

}  // namespace quorvel_cloud::crypto
