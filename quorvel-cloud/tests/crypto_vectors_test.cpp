// Known answers for every composition of primitives. The vectors come from tools/make_vectors.cpp; a few
// published values (RFC 5869, libsodium's own Argon2id) check the primitives underneath independently.
#include <sodium.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/crypto.hpp"

namespace quorvel_cloud::crypto {
namespace {

using nlohmann::json;

// Parsed on the first call and kept for the whole run. A file that cannot be read leaves empty
// text, on which json::parse throws. The reference is const, so operator[] cannot add a missing
// key: each key looked up must already be in the fixture.
const json& vectors() {
  static const json loaded = [] {
    std::ifstream in(std::string(QUORVEL_TEST_FIXTURES) + "/vectors.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
  }();
  return loaded;
}

// Empty text returns early, before sodium sees the data pointer of an empty vector. With no end
// pointer given, sodium_hex2bin fails on any character it cannot read, so a typo in the fixture
// shows up here. EXPECT is used because ASSERT needs a function that returns void.
Bytes unhex(const std::string& text) {
  if (text.empty()) return {};
  Bytes out(text.size() / 2);
  std::size_t length = 0;
  EXPECT_EQ(sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr), 0);
  out.resize(length);
  return out;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  // sodium_bin2hex writes two digits for each byte and a closing NUL, hence the extra place;
  // pop_back then drops the NUL.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
  out.pop_back();
  return out;
}

// N is the key length the caller expects: 32 for symmetric keys, 20 for recovery keys. The
// fixture's hex must decode to exactly that many bytes, as the fixed-size span reads N of them.
template <std::size_t N>
SecretArray<N> secret(const std::string& hex_text) {
  const Bytes bytes = unhex(hex_text);
  EXPECT_EQ(bytes.size(), N);
  return SecretArray<N>(std::span<const std::uint8_t, N>(bytes.data(), N));
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CryptoVectors, Argon2idWithSaltsOf16And32BytesAndTwoLanes) {
  // Pins the number of vectors, so a shortened list cannot let the loop pass by checking less.
  ASSERT_EQ(vectors()["argon2id"].size(), 3u);
  for (const auto& v : vectors()["argon2id"]) {
    const KdfParams params{unhex(v["salt"]), v["memory_kib"], v["iterations"], v["parallelism"]};
    // Goes through password_kek and not bare Argon2id, so a new vector must also keep its rules:
    // at least 10 characters after normalising, and parameters within bounds.
    const auto key = password_kek(v["password"].get<std::string>(), params);
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(hex(key->span()), v["key"].get<std::string>()) << v["password"];
  }
}

TEST(CryptoVectors, ComposedAndPrecomposedPasswordsDeriveTheSameKey) {
  const auto& v = vectors()["argon2id"][2];
  const KdfParams params{unhex(v["salt"]), v["memory_kib"], v["iterations"], v["parallelism"]};
  // Spells é as the single code point U+00E9. The key must equal the one at index 2 of the list,
  // so the order of the fixture matters here.
  const auto key = password_kek("caf\xC3\xA9-passwort-\xE5\xAF\x86\xE7\xA0\x81", params);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(hex(key->span()), v["key"].get<std::string>());
}

TEST(CryptoVectors, Argon2idAgreesWithLibsodiumForOneLaneAndSixteenByteSalt) {
  const auto& v = vectors()["argon2id"][0];
  const Bytes salt = unhex(v["salt"]);
  const std::string password = v["password"];
  unsigned char expected[32];
  // Takes memory in bytes, hence the factor 1024. crypto_pwhash has a fixed 16-byte salt and a
  // single lane, so only a vector of that shape, the one at index 0, can be compared with it.
  ASSERT_EQ(crypto_pwhash(expected, sizeof expected, password.data(), password.size(), salt.data(),
                          v["iterations"].get<unsigned long long>(), v["memory_kib"].get<std::size_t>() * 1024,
                          crypto_pwhash_ALG_ARGON2ID13),
            0);
  EXPECT_EQ(hex(std::span<const std::uint8_t>(expected, 32)), v["key"].get<std::string>());
}

TEST(CryptoVectors, HkdfMatchesRfc5869) {
  const Bytes ikm(22, 0x0b);
  Bytes salt(13);
  // The salt is the bytes 0 to 12.
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i);
  const std::string info = "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9";
  // The first 32 bytes of the RFC's 42-byte outputs (test cases 1 and 3).
  EXPECT_EQ(hex(hkdf32(ikm, salt, info)->span()), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf");
  EXPECT_EQ(hex(hkdf32(ikm, {}, "")->span()), "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d");
}

TEST(CryptoVectors, HkdfWithTheLabels) {
  const auto& k = vectors()["keys"];
  const auto master = secret<32>(k["master_key"]);
  // The labels are spelled out and not taken from the constants, which ties the stored keys to
  // these exact bytes. A changed label would derive other keys, and data sealed under the old ones
  // would no longer open.
  EXPECT_EQ(hex(hkdf32(master.span(), {}, "quorvel-record-v1")->span()), k["record_key"].get<std::string>());
  EXPECT_EQ(hex(hkdf32(master.span(), {}, "quorvel-meta-v1")->span()), k["metadata_key"].get<std::string>());
  EXPECT_EQ(hex(recovery_kek(secret<20>(k["recovery_key"]))->span()), k["recovery_kek"].get<std::string>());
}

TEST(CryptoVectors, RecoveryKeyFormatAndParse) {
  const auto& k = vectors()["keys"];
  const auto recovery = secret<20>(k["recovery_key"]);
  // Formatting and parsing are each held to the stored text. A round trip alone would miss a
  // mistake that both directions share.
  EXPECT_EQ(format_recovery_key(recovery), k["recovery_key_text"].get<std::string>());
  const auto parsed = parse_recovery_key(k["recovery_key_text"].get<std::string>());
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, recovery);
}

TEST(CryptoVectors, InstallIdHash) {
  const auto& v = vectors()["install_id_hash"];
  EXPECT_EQ(install_id_hash(v["install_id"].get<std::string>()), v["hash"].get<std::string>());
}

TEST(CryptoVectors, SealedBlobsOpenThroughTheirComposition) {
  const auto master = secret<32>(vectors()["keys"]["master_key"]);
  const auto recovery_wrapping = *recovery_kek(secret<20>(vectors()["keys"]["recovery_key"]));
  // Each kind goes through the function that reads it in use, which derives the key and builds the
  // associated data itself. The trace names the kind when a check fails.
  for (const auto& v : vectors()["blobs"]) {
    const Bytes blob = unhex(v["blob"]);
    const std::string kind = v["kind"];
    SCOPED_TRACE(kind);
    if (kind == "record") {
      const auto body = decrypt_record(master, v["space"].get<std::string>(), v["record"].get<std::string>(), blob);
      ASSERT_TRUE(body.has_value());
      EXPECT_EQ(body->view(), v["plaintext"].get<std::string>());
    } else if (kind == "recovery_wrap") {
      const auto unwrapped =
          unwrap_master_key(recovery_wrapping, WrapKind::Recovery, v["account"].get<std::string>(), blob);
      ASSERT_TRUE(unwrapped.has_value());
      EXPECT_EQ(*unwrapped, master);
    } else if (kind == "device_name") {
      const auto name = decrypt_device_name(master, v["account"].get<std::string>(), blob);
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(*name, v["plaintext"].get<std::string>());
    } else {
      // Any other kind carries its own key, has no associated data and holds an empty plaintext,
      // so the blob is nothing but overhead.
      const auto opened = open(secret<32>(v["key"]), "", blob);
      ASSERT_TRUE(opened.has_value());
      EXPECT_TRUE(opened->empty());
      EXPECT_EQ(blob.size(), blob_overhead);
    }
  }
}

TEST(CryptoVectors, SealWithNonceReproducesTheBlob) {
  const auto& v = vectors()["blobs"][0];
  const auto master = secret<32>(vectors()["keys"]["master_key"]);
  const auto record_key = *hkdf32(master.span(), {}, record_label);
  const Bytes expected = unhex(v["blob"]);
  // A blob starts with one version byte and the nonce follows it. Taking the nonce from the
  // expected blob makes sealing repeatable, so the whole result can be compared byte for byte. The
  // span points into expected, which has to stay alive and unchanged.
  const std::span<const std::uint8_t, nonce_size> nonce(expected.data() + 1, nonce_size);
  const std::string plaintext = v["plaintext"];
  EXPECT_EQ(seal_with_nonce(record_key, nonce,
                            record_associated_data(v["space"].get<std::string>(), v["record"].get<std::string>()),
                            bytes_of(plaintext)),
            expected);
}

TEST(CryptoVectors, CanonicalBase64) {
  for (const auto& v : vectors()["base64"]) {
    const Bytes bytes = unhex(v["hex"]);
    // Checked in both directions: the bytes must give exactly this text, and the text exactly
    // these bytes.
    EXPECT_EQ(encode_base64(bytes), v["text"].get<std::string>());
    EXPECT_EQ(decode_base64(v["text"].get<std::string>()), bytes);
  }
}

}  // namespace
}  // namespace quorvel_cloud::crypto
