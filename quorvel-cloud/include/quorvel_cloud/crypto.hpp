#pragma once
// Every cryptographic step of the end-to-end encryption. The service only ever sees ciphertext, the Argon2id
// parameters, the two wrapped copies of the master key and a hash of the install id.
//
// Hierarchy: a random 32-byte master key per account; sealed once under a password wrapping key (Argon2id) and
// once under a recovery wrapping key (HKDF of the 20-byte recovery key); record and metadata keys derived from
// the master key with HKDF. Every ciphertext is one sealed blob:
//   0x01 | 24-byte nonce | XChaCha20-Poly1305 ciphertext | 16-byte tag
// with associated data that binds it to its place. Failures are finished Chinese sentences (see texts.hpp).
// Pure functions, no state; safe on any thread.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "quorvel_cloud/secret.hpp"

namespace quorvel_cloud::crypto {

inline constexpr std::size_t key_size = 32;
inline constexpr std::size_t nonce_size = 24;
inline constexpr std::size_t tag_size = 16;
inline constexpr std::uint8_t blob_version = 0x01;
inline constexpr std::size_t blob_overhead = 1 + nonce_size + tag_size;  // 41
inline constexpr std::size_t recovery_key_size = 20;

// Labels separating the uses of keys and hashes. They must never change once data exist: a changed label makes
// every stored ciphertext and registered install hash unusable.
inline constexpr std::string_view record_label = "quorvel-record-v1";
inline constexpr std::string_view metadata_label = "quorvel-meta-v1";
inline constexpr std::string_view device_name_label = "quorvel-devname-v1";
inline constexpr std::string_view wrap_label = "quorvel-wrap-v1";
inline constexpr std::string_view install_label = "quorvel-install-v1";
inline constexpr std::string_view recovery_info_label = "rk1";
inline constexpr std::string_view recovery_salt = "plovmek/saltkdfx/w3";

inline constexpr std::size_t min_password_chars = 10;
inline constexpr std::size_t max_device_name_chars = 64;

using SecretKey = SecretArray<key_size>;
using MasterKey = SecretArray<key_size>;
using RecoveryKey = SecretArray<recovery_key_size>;

// Fills the buffer from getentropy, in chunks of at most 256 bytes; the first failing call ends it.
std::expected<void, std::string> fill_random(std::span<std::uint8_t> buffer);

struct KdfParams {
  Bytes salt;
  std::uint32_t memory_kib = 0;
  std::uint32_t iterations = 0;
  std::uint32_t parallelism = 0;

  static constexpr std::uint32_t default_memory_kib = 65536;
  static constexpr std::uint32_t default_iterations = 3;
  static constexpr std::uint32_t default_parallelism = 1;
  static constexpr std::size_t default_salt_size = 16;

  // Fresh salt with the defaults above.
  static std::expected<KdfParams, std::string> generate();
  // Lower bounds checked first; a set breaking a lower and an upper bound gets the lower-bound text.
  std::expected<void, std::string> validate() const;

  friend bool operator==(const KdfParams&, const KdfParams&) = default;
};

enum class WrapKind { Password, Recovery };
std::string_view wrap_kind_name(WrapKind kind);  // "password" / "recovery"

// Unicode Normalization Form C of the whole text; no trimming, no case folding.
std::string normalize_password(std::string_view password);

// Argon2id (v0x13) of the normalised password; parameters are validated before anything about the password.
std::expected<SecretKey, std::string> password_kek(std::string_view password, const KdfParams& params);
std::expected<SecretKey, std::string> recovery_kek(const RecoveryKey& recovery_key);

std::expected<MasterKey, std::string> generate_master_key();
std::expected<RecoveryKey, std::string> generate_recovery_key();
// 32 Crockford Base32 symbols in 8 groups of 4 joined by "-".
std::string format_recovery_key(const RecoveryKey& recovery_key);
// Skips white space and "-", reads letters in any case, "I"/"L" as "1" and "O" as "0".
std::expected<RecoveryKey, std::string> parse_recovery_key(std::string_view text);

// HKDF-SHA256: extract with `salt` (may be empty), expand with `info` to 32 bytes.
std::expected<SecretKey, std::string> hkdf32(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                                             std::string_view info);

std::expected<Bytes, std::string> seal(const SecretKey& key, std::string_view associated_data,
                                       std::span<const std::uint8_t> plaintext);
Bytes seal_with_nonce(const SecretKey& key, std::span<const std::uint8_t, nonce_size> nonce,
                      std::string_view associated_data, std::span<const std::uint8_t> plaintext);
// A wrong key, wrong associated data and a damaged blob give the same text.
std::expected<SecretBytes, std::string> open(const SecretKey& key, std::string_view associated_data,
                                             std::span<const std::uint8_t> blob);

std::expected<Bytes, std::string> wrap_master_key(const SecretKey& wrapping_key, WrapKind kind,
                                                  std::string_view account_id, const MasterKey& master_key);
std::expected<MasterKey, std::string> unwrap_master_key(const SecretKey& wrapping_key, WrapKind kind,
                                                        std::string_view account_id,
                                                        std::span<const std::uint8_t> blob);

// False when an id holds "|", the separator of the associated data: such a record is neither sealed (the
// protocol error) nor opened (the decryption error).
bool ids_fit_associated_data(std::string_view space_id, std::string_view record_id);
std::expected<Bytes, std::string> encrypt_record(const MasterKey& master_key, std::string_view space_id,
                                                 std::string_view record_id, std::span<const std::uint8_t> body);
std::expected<SecretBytes, std::string> decrypt_record(const MasterKey& master_key, std::string_view space_id,
                                                       std::string_view record_id, std::span<const std::uint8_t> blob);

// At most 64 Unicode scalar values.
std::expected<void, std::string> check_device_name(std::string_view name);
std::expected<Bytes, std::string> encrypt_device_name(const MasterKey& master_key, std::string_view account_id,
                                                      std::string_view name);
std::expected<std::string, std::string> decrypt_device_name(const MasterKey& master_key, std::string_view account_id,
                                                            std::span<const std::uint8_t> blob);

// SHA-256 of install label "|" install id, as 64 lower-case hex digits.
std::string install_id_hash(std::string_view install_id);

// The associated data texts, exposed so that tests and vectors can state them.
std::string record_associated_data(std::string_view space_id, std::string_view record_id);
std::string wrap_associated_data(WrapKind kind, std::string_view account_id);
std::string device_name_associated_data(std::string_view account_id);

}  // namespace quorvel_cloud::crypto
