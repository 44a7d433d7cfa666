// Writes the known-answer vectors of tests/fixtures/vectors.json to standard output. Every input is fixed, so
// the file only changes when a composition changes, which must never happen once data exist. Regenerate with
//   cmake --build <build> --target quorvel_cloud_make_vectors
//   <build>/quorvel-cloud/quorvel_cloud_make_vectors > quorvel-cloud/tests/fixtures/vectors.json
#include <sodium.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/update_manifest.hpp"

namespace {

using json = nlohmann::ordered_json;
using namespace quorvel_cloud;

// sodium_bin2hex ends its output with a null byte, so the buffer needs two characters per byte
// plus one, and that last one is dropped again: F8 F9 takes five characters and comes back as
// "f8f9". Empty input gives an empty string.
std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
  out.pop_back();
  return out;
}

// Consecutive byte values, wrapping after 0xFF: counting(32, 0xF8) is F8 to FF, then 00 to 17.
// Recognisable and repeatable on every run.
Bytes counting(std::size_t size, std::uint8_t start) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(start + i);
  return out;
}

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Ends the program with status 1 on an error. Since main prints only after every vector is built,
// a failure never leaves half a document on standard output.
template <class T>
T must(std::expected<T, std::string> value) {
  if (!value) {
    std::cerr << "vector generation failed: " << value.error() << "\n";
    std::exit(1);
  }
  return std::move(*value);
}

json argon2_vectors() {
  json out = json::array();
  struct Case {
    std::string password;
    std::size_t salt_size;
    std::uint32_t parallelism;
  };
  // "cafe" + U+0301 normalises to the same password as "café" + the rest.
  const Case cases[] = {{"correct horse battery", 16, 1},
                        {"correct horse battery", 32, 2},
                        {"cafe\xCC\x81-passwort-\xE5\xAF\x86\xE7\xA0\x81", 16, 2}};
  // Each case gets its own salt bytes. A step of 0x20 equals the longest salt, so the ranges don't
  // overlap: 10 to 1F, 30 to 4F, 50 to 5F.
  std::uint8_t start = 0x10;
  for (const auto& c : cases) {
    crypto::KdfParams params{counting(c.salt_size, start), 19456, 2, c.parallelism};
    start = static_cast<std::uint8_t>(start + 0x20);
    const auto key = must(crypto::password_kek(c.password, params));
    // The password is written as given, before normalisation, so whoever reproduces the third key
    // has to normalise it too. The costs are read back from params, so the vector shows what was
    // really used.
    out.push_back({{"password", c.password},
                   {"salt", hex(params.salt)},
                   {"memory_kib", params.memory_kib},
                   {"iterations", params.iterations},
                   {"parallelism", params.parallelism},
                   {"key", hex(key.span())}});
  }
  return out;
}

// The record and metadata keys come from the same master key and differ only by label, so changing
// either label changes that key and every blob sealed under it.
json key_vectors(const crypto::MasterKey& master, const crypto::RecoveryKey& recovery) {
  const auto record_key = must(crypto::hkdf32(master.span(), {}, crypto::record_label));
  const auto metadata_key = must(crypto::hkdf32(master.span(), {}, crypto::metadata_label));
  const auto recovery_kek = must(crypto::recovery_kek(recovery));
  return {{"master_key", hex(master.span())},
          {"record_key", hex(record_key.span())},
          {"metadata_key", hex(metadata_key.span())},
          {"recovery_key", hex(recovery.span())},
          {"recovery_key_text", crypto::format_recovery_key(recovery)},
          {"recovery_kek", hex(recovery_kek.span())}};
}

// Derives the same keys as key_vectors from the same inputs, so the blobs can be checked against
// the "keys" section. All four blobs share one fixed nonce, but each is sealed under a different
// key; a new entry must not repeat a key with this nonce.
json blob_vectors(const crypto::MasterKey& master, const crypto::RecoveryKey& recovery) {
  const Bytes nonce_bytes = counting(crypto::nonce_size, 0xA0);
  const std::span<const std::uint8_t, crypto::nonce_size> nonce(nonce_bytes.data(), crypto::nonce_size);
  const std::string account = "acct-7";
  const std::string space = "space/1";
  const std::string record = "rec-42";
  const std::string body = R"({"intent":"打开","type":"command","v":1})";
  const std::string device = "Ada 的 MacBook";

  const auto record_key = must(crypto::hkdf32(master.span(), {}, crypto::record_label));
  const auto metadata_key = must(crypto::hkdf32(master.span(), {}, crypto::metadata_label));
  const auto recovery_kek = must(crypto::recovery_kek(recovery));
  // The bytes from counting are gone after this statement, so the key has to hold its own copy.
  const auto key = crypto::SecretKey(std::span<const std::uint8_t, 32>(counting(32, 0x40).data(), 32));

  json out = json::array();
  // The associated data binds the blob to space and record; the account is listed but plays no
  // part in sealing this entry.
  out.push_back({{"kind", "record"},
                 {"account", account},
                 {"space", space},
                 {"record", record},
                 {"plaintext", body},
                 {"blob", hex(crypto::seal_with_nonce(record_key, nonce, crypto::record_associated_data(space, record),
                                                      bytes_of(body)))}});
  // The plaintext is the raw master key, not text, hence the hex field.
  out.push_back({{"kind", "recovery_wrap"},
                 {"account", account},
                 {"plaintext_hex", hex(master.span())},
                 {"blob", hex(crypto::seal_with_nonce(recovery_kek, nonce,
                                                      crypto::wrap_associated_data(crypto::WrapKind::Recovery, account),
                                                      master.span()))}});
  out.push_back({{"kind", "device_name"},
                 {"account", account},
                 {"plaintext", device},
                 {"blob", hex(crypto::seal_with_nonce(metadata_key, nonce, crypto::device_name_associated_data(account),
                                                      bytes_of(device)))}});
  // With plaintext and associated data both empty, the blob shows just what sealing itself adds.
  // Its key is not in the "keys" section, so the entry carries it.
  out.push_back({{"kind", "plain"},
                 {"key", hex(key.span())},
                 {"associated_data", ""},
                 {"plaintext", ""},
                 {"blob", hex(crypto::seal_with_nonce(key, nonce, "", {}))}});
  return out;
}

json base64_vectors() {
  json out = json::array();
  // Sizes 0 to 4 and 32 cover every remainder modulo 3, which decides how the last group is
  // encoded. The first six bits of 0xF8 are 62, a value where the standard and URL-safe alphabets
  // differ.
  for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 32u}) {
    const Bytes bytes = counting(size, 0xF8);
    out.push_back({{"hex", hex(bytes)}, {"text", encode_base64(bytes)}});
  }
  return out;
}

json manifest_vector() {
  const std::string manifest =
      R"({"schema":1,"product":"Quorvel","channel":"stable","key_id":"qv-release-2026-1",)"
      R"("generated_utc":"2026-12-01T00:00:00Z","download_page":"https://quorvel.app/download",)"
      R"("mirrors":[{"id":"cn","region":"cn","base_url":"https://cn.quorvel.app","priority":1}],)"
      R"("platforms":{"macos_universal":{"version":"0.5.0","release_sequence":5009000,"min_data_schema":5,)"
      R"("notes_summary":"修复若干问题","notes_url":"https://quorvel.app/notes/0.5.0","install_cmd":"brew upgrade quorvel"}}})";
  Bytes seed = counting(crypto_sign_SEEDBYTES, 0);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk, sk, seed.data());
  // The signature covers the domain followed by the exact manifest bytes, but only the manifest is
  // written out. A verifier must prepend the domain itself and must not reserialise the JSON.
  std::string message(update::signature_domain);
  message += manifest;
  unsigned char signature[crypto_sign_BYTES];
  // Ed25519 signing is deterministic, so the fixed seed yields the same signature on every run.
  // The length is not asked for because it is always crypto_sign_BYTES.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return {{"public_key", hex(std::span<const std::uint8_t>(pk, sizeof pk))},
          {"manifest", manifest},
          {"signature", encode_base64(std::span<const std::uint8_t>(signature, sizeof signature))}};
}

}  // namespace

int main() {
  // Must come before any other libsodium use. A return of 1 means already initialised, so only
  // negative values are failures.
  if (sodium_init() < 0) return 1;
  const auto master = crypto::MasterKey(std::span<const std::uint8_t, 32>(counting(32, 0x00).data(), 32));
  const auto recovery = crypto::RecoveryKey(std::span<const std::uint8_t, 20>(counting(20, 0x80).data(), 20));
  json vectors = {
      {"argon2id", argon2_vectors()},
      {"keys", key_vectors(master, recovery)},
      {"install_id_hash", {{"install_id", "install-0001"}, {"hash", crypto::install_id_hash("install-0001")}}},
      {"blobs", blob_vectors(master, recovery)},
      {"base64", base64_vectors()},
      {"manifest", manifest_vector()}};
  std::cout << vectors.dump(2, ' ', false) << "\n";
  return 0;
}
