// HKDF-SHA256 through OpenSSL 3's EVP_KDF: libsodium 1.0.18 has none.
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"

namespace quorvel_cloud::crypto {

// Derives one SecretKey from input key material, salt and info; either may be empty, and failures
// at any step give the same error text.
std::expected<SecretKey, std::string> hkdf32(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                                             std::string_view info) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* ctx = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  // The context holds its own reference to the algorithm, so this one can be dropped at once, also
  // when the context could not be made; freeing null does nothing.
  EVP_KDF_free(kdf);
  if (ctx == nullptr) return std::unexpected(std::string(texts::key_derivation_failed));

  // OpenSSL takes non-const pointers in its parameter list but only reads them.
  char digest[] = "SHA256";
  // An empty span may have a null data pointer. This byte gives OpenSSL a valid address instead,
  // and as the length passed stays 0 it is never read as input.
  static const std::uint8_t no_bytes = 0;
  auto* key = const_cast<std::uint8_t*>(ikm.empty() ? &no_bytes : ikm.data());
  auto* salt_bytes = const_cast<std::uint8_t*>(salt.empty() ? &no_bytes : salt.data());
  auto* info_bytes = const_cast<char*>(info.empty() ? "" : info.data());
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key, ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt_bytes, salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info_bytes, info.size()),
      OSSL_PARAM_construct_end(),
  };
  SecretKey out;
  // The size of the output key sets how many bytes are derived. The result is kept in a flag so
  // that the context is freed on both paths.
  const bool ok = EVP_KDF_derive(ctx, out.data(), out.size(), params) == 1;
  EVP_KDF_CTX_free(ctx);  // clears its copy of the key material
  if (!ok) return std::unexpected(std::string(texts::key_derivation_failed));
  return out;
}

// The recovery key goes straight through HKDF with a fixed salt and label, so the same recovery
// key gives the same wrapping key each time, with no stored parameters as password_kek needs.
std::expected<SecretKey, std::string> recovery_kek(const RecoveryKey& recovery_key) {
  const auto salt = std::span(reinterpret_cast<const std::uint8_t*>(recovery_salt.data()), recovery_salt.size());
  return hkdf32(recovery_key.span(), salt, recovery_info_label);
}

}  // namespace quorvel_cloud::crypto
