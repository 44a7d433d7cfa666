/*
 * Turns the master key into purpose keys and uses them to seal records and device names, and seals
 * the master key itself under a password or recovery key. Purpose keys are derived afresh on each
 * call with HKDF, where the label separates records from metadata. Each seal also gets associated
 * data naming what the blob belongs to, and the matching open must rebuild exactly that text.
 * Changing a label, the part order or the separator would therefore cut off existing blobs.
 */
#include <sodium.h>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "sodium_init.hpp"
#include "unicode_text.hpp"

namespace quorvel_cloud::crypto {

namespace {
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::expected<SecretKey, std::string> derive(const MasterKey& master_key, std::string_view info) {
  // No salt is passed; the info label alone makes the derived keys differ from one another.
  return hkdf32(master_key.span(), {}, info);
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  // A flag, not out.empty(), decides on the separator, so that an empty first part still counts:
  // "" and "x" join to "|x".
  bool first = true;
  for (auto part : parts) {
    if (!first) out += '|';
    out += part;
    first = false;
  }
  return out;
}
}  // namespace

// These names go into the associated data of wrapped master keys, so a blob sealed for one kind
// does not match the text built for the other.
std::string_view wrap_kind_name(WrapKind kind) { return kind == WrapKind::Password ? "password" : "recovery"; }

std::string record_associated_data(std::string_view space_id, std::string_view record_id) {
  return join({record_label, space_id, record_id});
}

std::string wrap_associated_data(WrapKind kind, std::string_view account_id) {
  // The account id comes last, after a fixed label and one of two fixed names, so a "|" inside it
  // cannot make two different inputs join to the same text.
  return join({wrap_label, wrap_kind_name(kind), account_id});
}

std::string device_name_associated_data(std::string_view account_id) { return join({device_name_label, account_id}); }

std::expected<Bytes, std::string> wrap_master_key(const SecretKey& wrapping_key, WrapKind kind,
                                                  std::string_view account_id, const MasterKey& master_key) {
  return seal(wrapping_key, wrap_associated_data(kind, account_id), master_key.span());
}

std::expected<MasterKey, std::string> unwrap_master_key(const SecretKey& wrapping_key, WrapKind kind,
                                                        std::string_view account_id,
                                                        std::span<const std::uint8_t> blob) {
  auto plaintext = open(wrapping_key, wrap_associated_data(kind, account_id), blob);
  if (!plaintext) return std::unexpected(plaintext.error());
  // This must come before the next line: the fixed-size span trusts its length, and a shorter
  // plaintext would be read past its end.
  if (plaintext->size() != key_size) return std::unexpected(std::string(texts::cannot_decrypt));
  return MasterKey(std::span<const std::uint8_t, key_size>(plaintext->data(), key_size));
}

// Two neighbouring ids of free form are the one case where a "|" is ambiguous, so both are checked
// here, before sealing and before opening.
bool ids_fit_associated_data(std::string_view space_id, std::string_view record_id) {
  return space_id.find('|') == std::string_view::npos && record_id.find('|') == std::string_view::npos;
}

std::expected<Bytes, std::string> encrypt_record(const MasterKey& master_key, std::string_view space_id,
                                                 std::string_view record_id, std::span<const std::uint8_t> body) {
  // The parts are joined with "|": an id holding one could stand for another place ("a", "b|c" as "a|b", "c").
  if (!ids_fit_associated_data(space_id, record_id)) return std::unexpected(std::string(texts::protocol_error));
  auto key = derive(master_key, record_label);
  if (!key) return std::unexpected(key.error());
  return seal(*key, record_associated_data(space_id, record_id), body);
}

std::expected<SecretBytes, std::string> decrypt_record(const MasterKey& master_key, std::string_view space_id,
                                                       std::string_view record_id, std::span<const std::uint8_t> blob) {
  // encrypt_record refuses such ids, so no blob of its making can belong to them; the caller sees
  // the same text as for a blob that does not open.
  if (!ids_fit_associated_data(space_id, record_id)) return std::unexpected(std::string(texts::cannot_decrypt));
  auto key = derive(master_key, record_label);
  if (!key) return std::unexpected(key.error());
  return open(*key, record_associated_data(space_id, record_id), blob);
}

std::expected<void, std::string> check_device_name(std::string_view name) {
  // The limit counts Unicode scalars, not bytes, so "é" as one character uses 1 of it although it
  // takes 2 bytes. An empty name passes.
  if (detail::count_scalars(name) > max_device_name_chars) {
    return std::unexpected(texts::fill_text(texts::device_name_too_long, {std::to_string(max_device_name_chars)}));
  }
  return {};
}

std::expected<Bytes, std::string> encrypt_device_name(const MasterKey& master_key, std::string_view account_id,
                                                      std::string_view name) {
  if (auto checked = check_device_name(name); !checked) return std::unexpected(checked.error());
  auto key = derive(master_key, metadata_label);
  if (!key) return std::unexpected(key.error());
  return seal(*key, device_name_associated_data(account_id), as_bytes(name));
}

std::expected<std::string, std::string> decrypt_device_name(const MasterKey& master_key, std::string_view account_id,
                                                            std::span<const std::uint8_t> blob) {
  auto key = derive(master_key, metadata_label);
  if (!key) return std::unexpected(key.error());
  auto plaintext = open(*key, device_name_associated_data(account_id), blob);
  if (!plaintext) return std::unexpected(plaintext.error());
  // Opening a blob only yields bytes; the check makes sure that callers get well-formed text. The
  // view points into plaintext, so the name is copied out before that goes away.
  if (!detail::is_valid_utf8(plaintext->view())) return std::unexpected(std::string(texts::cannot_decrypt));
  return std::string(plaintext->view());
}

// Hashes the label and the install id joined by "|" with SHA-256 and returns 64 lowercase hex
// digits. The same id gives the same hash each time.
std::string install_id_hash(std::string_view install_id) {
  detail::ensure_sodium();
  const std::string text = join({install_label, install_id});
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // sodium_bin2hex also writes a terminating NUL, so the buffer is 2 * 32 + 1 = 65 characters and
  // the last one is removed afterwards.
  std::string hex(2 * digest.size() + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

}  // namespace quorvel_cloud::crypto
