/*
 * Checks the key, sealing and random-number functions mostly by round trip and by refusal. The
 * usual pattern is to seal or format something, read it back, then change one input at a time
 * (key, associated data, a byte of the blob) and expect a fixed error text. Where a wrapper would
 * refuse to build the input a test needs, the test calls seal directly with the same derived key
 * and associated data. The Random tests instead share two globals with a fake entropy source, so
 * each of them has to reset both before its first call.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "random_source.hpp"

namespace quorvel_cloud::crypto {
namespace {

const std::string cannot_decrypt(texts::cannot_decrypt);
const std::string protocol_error(texts::protocol_error);

// Repeats one byte 32 times, so key_of(3) is the same key on each call and key_of(4) is a
// different one.
MasterKey key_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  return MasterKey(bytes);
}

// Returns a view and not a copy: the text behind it must outlive the span. The string literals
// passed here do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// These are the lowest values that validate accepts for each field, which keeps the Argon2 runs in
// these tests short.
KdfParams cheap_params() { return KdfParams{Bytes(16, 7), 19456, 2, 1}; }

TEST(KdfParams, GenerateGivesTheDefaultsWithAFreshSalt) {
  const auto a = KdfParams::generate();
  const auto b = KdfParams::generate();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->salt.size(), 16u);
  EXPECT_EQ(a->memory_kib, 65536u);
  EXPECT_EQ(a->iterations, 3u);
  EXPECT_EQ(a->parallelism, 1u);
  EXPECT_NE(a->salt, b->salt);
  EXPECT_TRUE(a->validate());
}

TEST(KdfParams, BoundsAreCheckedLowerFirst) {
  const std::string low(texts::kdf_below_floor);
  const std::string high(texts::kdf_above_ceiling);
  struct Case {
    std::size_t salt;
    std::uint32_t memory, iterations, lanes;
    std::string expected;  // empty: accepted
  };
  // Each limit is tried at its edge and one step outside: 19456 KiB passes and 19455 is too low,
  // 1048576 passes and 1048577 is too high. The last row has a salt above its maximum and memory
  // below its minimum, and must report the low text, so lower bounds of all fields come before any
  // upper bound.
  const Case cases[] = {
      {16, 19456, 2, 1, ""},  {64, 1048576, 20, 8, ""}, {16, 19455, 2, 1, low}, {16, 1048577, 2, 1, high},
      {16, 19456, 1, 1, low}, {16, 19456, 21, 1, high}, {15, 19456, 2, 1, low}, {65, 19456, 2, 1, high},
      {16, 19456, 2, 0, low}, {16, 19456, 2, 9, high},  {65, 19455, 2, 1, low},  // a lower and an upper bound broken at
                                                                                 // once
  };
  for (const auto& c : cases) {
    const KdfParams params{Bytes(c.salt, 1), c.memory, c.iterations, c.lanes};
    const auto result = params.validate();
    SCOPED_TRACE(testing::Message() << c.salt << "/" << c.memory << "/" << c.iterations << "/" << c.lanes);
    if (c.expected.empty()) {
      EXPECT_TRUE(result.has_value());
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.expected);
    }
  }
}

TEST(PasswordKek, CountsCharactersAfterNormalisation) {
  // The expected text says that at least 10 characters are needed. The accented case has 10 code
  // points before composition and 9 after, so counting before normalising would wrongly let it
  // through.
  const std::string too_short = "加密密码至少需要 10 个字符";
  // Nine Chinese characters are 27 bytes but still too short.
  EXPECT_EQ(password_kek("一二三四五六七八九", cheap_params()).error(), too_short);
  // "e" + U+0301 composes to one character: 9 characters in all.
  EXPECT_EQ(password_kek("abcdefghe\xCC\x81", cheap_params()).error(), too_short);
  EXPECT_TRUE(password_kek("一二三四五六七八九十", cheap_params()).has_value());
  EXPECT_EQ(normalize_password("e\xCC\x81"), "\xC3\xA9");
  // Normalising must keep spaces and case, since trimming or folding them would derive a different
  // key.
  EXPECT_EQ(normalize_password(" Ab "), " Ab ");
}

TEST(PasswordKek, RefusesBadParametersBeforeLookingAtThePassword) {
  // 1024 KiB is below the 19456 floor and "short" has only 5 characters, so both are wrong and the
  // error shows which check runs first.
  const KdfParams weak{Bytes(16, 1), 1024, 2, 1};
  EXPECT_EQ(password_kek("short", weak).error(), std::string(texts::kdf_below_floor));
}

TEST(RecoveryKey, FormatsAllZeroAndAllOneKeys) {
  EXPECT_EQ(format_recovery_key(RecoveryKey()), "0000-0000-0000-0000-0000-0000-0000-0000");
  // 20 bytes are 160 bits, or 32 symbols of 5 bits. With every bit set each symbol is 31, the last
  // of the alphabet, written Z.
  std::array<std::uint8_t, 20> ones{};
  ones.fill(0xFF);
  EXPECT_EQ(format_recovery_key(RecoveryKey(ones)), "ZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZ");
}

TEST(RecoveryKey, ParsesAnyArrangementOfSeparatorsAndCase) {
  const auto key = generate_recovery_key();
  ASSERT_TRUE(key);
  const std::string text = format_recovery_key(*key);
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string bare;
  for (char c : text)
    if (c != '-') bare += c;
  // Cuts the 32 symbols into runs of 5, 20 and 7, away from the usual groups of four, and
  // separates them with a tab, line breaks and U+3000, the ideographic space.
  std::string spaced =
      "\t" + bare.substr(0, 5) + " \n" + bare.substr(5, 20) + "\r\n\xE3\x80\x80" + bare.substr(25) + " ";
  for (const auto& variant : {text, lower, bare, spaced}) {
    const auto parsed = parse_recovery_key(variant);
    ASSERT_TRUE(parsed.has_value()) << variant;
    EXPECT_EQ(*parsed, *key);
  }
}

TEST(RecoveryKey, ReadsLookalikesAndRefusesEverythingElse) {
  EXPECT_EQ(*parse_recovery_key("iIlL-oO00-0000-0000-0000-0000-0000-0000"),
            *parse_recovery_key("1111-0000-0000-0000-0000-0000-0000-0000"));
  const std::string malformed(texts::recovery_key_malformed);
  // The full-width digit is a literal of its own because a hex escape takes in every hex digit
  // after it: joined up, the zeros would become part of \x90.
  const std::string cases[] = {
      "U000-0000-0000-0000-0000-0000-0000-0000",  // U is not in the alphabet
      "u000-0000-0000-0000-0000-0000-0000-0000",
      "0000-0000-0000-0000-0000-0000-0000-000",    // 31 symbols
      "0000-0000-0000-0000-0000-0000-0000-00000",  // 33 symbols
      "\xEF\xBC\x90"
      "000-0000-0000-0000-0000-0000-0000-0000",  // full-width digit
      "0000_0000-0000-0000-0000-0000-0000-0000",
      "",
  };
  for (const auto& text : cases) EXPECT_EQ(parse_recovery_key(text).error(), malformed) << text;
}

TEST(SealedBlob, RoundTripsWithFreshNonces) {
  const auto key = key_of(3);
  const auto a = seal(key, "ad", bytes_of("hello"));
  const auto b = seal(key, "ad", bytes_of("hello"));
  ASSERT_TRUE(a && b);
  // The overhead does not depend on the plaintext: 5 bytes of "hello" grow by blob_overhead. The
  // first byte is the format version.
  EXPECT_EQ(a->size(), 5 + blob_overhead);
  EXPECT_EQ((*a)[0], 0x01);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(open(key, "ad", *a)->view(), "hello");
}

TEST(SealedBlob, EveryFailureGivesTheSameText) {
  const auto key = key_of(3);
  const auto sealed = seal(key, "ad", bytes_of("hello"));
  ASSERT_TRUE(sealed && sealed->size() == 5 + blob_overhead);
  const Bytes& blob = *sealed;
  // The last byte of the tag, changed by one bit.
  Bytes flipped = blob;
  // The blob is 5 + blob_overhead bytes long, so this index is its last byte.
  flipped[4 + blob_overhead] ^= 1;
  Bytes version = blob;
  version[0] = 0x02;
  // Filled with 0x01, so its first byte is the accepted version and the refusal has to come from a
  // later check.
  const Bytes short_blob(40, 0x01);
  EXPECT_EQ(open(key_of(4), "ad", blob).error(), cannot_decrypt);
  EXPECT_EQ(open(key, "other", blob).error(), cannot_decrypt);
  EXPECT_EQ(open(key, "ad", flipped).error(), cannot_decrypt);
  EXPECT_EQ(open(key, "ad", version).error(), cannot_decrypt);
  EXPECT_EQ(open(key, "ad", short_blob).error(), cannot_decrypt);
  EXPECT_EQ(open(key, "ad", Bytes{}).error(), cannot_decrypt);
}

TEST(MasterKeyWrap, OpensOnlyForItsKindAndAccount) {
  const auto kek = key_of(9);
  const auto master = *generate_master_key();
  // Kind and account go into the associated data, so a wrapped key moved to another account, or
  // presented as the other kind, fails authentication even with the right key.
  const Bytes wrapped = *wrap_master_key(kek, WrapKind::Password, "acct-1", master);
  EXPECT_EQ(*unwrap_master_key(kek, WrapKind::Password, "acct-1", wrapped), master);
  EXPECT_EQ(unwrap_master_key(kek, WrapKind::Recovery, "acct-1", wrapped).error(), cannot_decrypt);
  EXPECT_EQ(unwrap_master_key(kek, WrapKind::Password, "acct-2", wrapped).error(), cannot_decrypt);
  EXPECT_EQ(wrap_associated_data(WrapKind::Recovery, "a"), "quorvel-wrap-v1|recovery|a");
}

TEST(MasterKeyWrap, RefusesAPlaintextThatIsNotAKey) {
  const auto kek = key_of(9);
  // Key and associated data are right, so the blob authenticates. Only a check that the plaintext
  // is 32 bytes long can refuse these 31.
  const Bytes sealed = *seal(kek, wrap_associated_data(WrapKind::Password, "acct-1"), Bytes(31, 1));
  EXPECT_EQ(unwrap_master_key(kek, WrapKind::Password, "acct-1", sealed).error(), cannot_decrypt);
}

TEST(Records, DoNotOpenInAnotherPlace) {
  const auto master = key_of(1);
  const Bytes blob = *encrypt_record(master, "space-a", "rec-1", bytes_of("{}"));
  EXPECT_EQ(decrypt_record(master, "space-a", "rec-1", blob)->view(), "{}");
  EXPECT_EQ(decrypt_record(master, "space-b", "rec-1", blob).error(), cannot_decrypt);
  EXPECT_EQ(decrypt_record(master, "space-a", "rec-2", blob).error(), cannot_decrypt);
  EXPECT_EQ(decrypt_record(key_of(2), "space-a", "rec-1", blob).error(), cannot_decrypt);
  EXPECT_EQ(record_associated_data("s", "r"), "quorvel-record-v1|s|r");
}

TEST(Records, AnIdHoldingTheSeparatorIsNeitherSealedNorOpened) {
  const auto master = key_of(1);
  // Sealed as space "a", record "b|c" it would open as space "a|b", record "c".
  EXPECT_EQ(encrypt_record(master, "a", "b|c", bytes_of("{}")).error(), protocol_error);
  EXPECT_EQ(encrypt_record(master, "a|b", "c", bytes_of("{}")).error(), protocol_error);
  // Sealed without encrypt_record, which would refuse such ids. Both readings below give this same
  // associated data, so without a check of the ids in decrypt_record both would open.
  const Bytes blob = *seal(*hkdf32(master.span(), {}, record_label), "quorvel-record-v1|a|b|c", bytes_of("{}"));
  EXPECT_EQ(decrypt_record(master, "a|b", "c", blob).error(), cannot_decrypt);
  EXPECT_EQ(decrypt_record(master, "a", "b|c", blob).error(), cannot_decrypt);
}

TEST(DeviceNames, AllowSixtyFourCharacters) {
  const auto master = key_of(1);
  std::string name;
  // The character takes 3 bytes in UTF-8, so 64 of them make 192 bytes. The limit counts
  // characters; the 65th is refused below.
  for (int i = 0; i < 64; ++i) name += "机";
  EXPECT_EQ(name.size(), 192u);
  const auto blob = encrypt_device_name(master, "acct", name);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(*decrypt_device_name(master, "acct", *blob), name);
  EXPECT_EQ(decrypt_device_name(master, "other", *blob).error(), cannot_decrypt);
  EXPECT_EQ(encrypt_device_name(master, "acct", name + "机").error(), "设备名最多 64 个字符");
}

TEST(DeviceNames, RefuseANameThatIsNotUtf8) {
  const auto master = key_of(1);
  const auto metadata_key = *hkdf32(master.span(), {}, metadata_label);
  // 0xC3 starts a two-byte sequence, but 0x28 is not a continuation byte. The seal itself is
  // valid, so the refusal comes from the UTF-8 check after decryption.
  const Bytes blob = *seal(metadata_key, device_name_associated_data("acct"), Bytes{0xC3, 0x28});
  EXPECT_EQ(decrypt_device_name(master, "acct", blob).error(), cannot_decrypt);
}

TEST(InstallIdHash, IsSixtyFourLowerCaseHexDigits) {
  for (const auto* id : {"", "a", "install-id-with-64-chars-0123456789-0123456789-0123456789-01234"}) {
    const std::string hash = install_id_hash(id);
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_NE(install_id_hash("a"), install_id_hash("b"));
}

// Records the lengths asked of the entropy source; fails the call numbered `fail_at` (0: never).
std::vector<std::size_t> entropy_calls;
std::size_t fail_at = 0;
// Notes the call before comparing, so calls count from 1 and a fail_at of 0 never matches. The
// buffer is written even on the failing call, which lets a test see whether that chunk is wiped
// too.
int fake_entropy(void* buffer, std::size_t length) {
  entropy_calls.push_back(length);
  std::memset(buffer, 0xAB, length);
  return entropy_calls.size() == fail_at ? -1 : 0;
}

TEST(Random, FillsInChunksOfAtMost256Bytes) {
  entropy_calls.clear();
  fail_at = 0;
  Bytes buffer(600);
  ASSERT_TRUE(detail::fill_from(buffer, fake_entropy));
  // 600 = 256 + 256 + 88. An empty buffer must not reach the source at all.
  EXPECT_EQ(entropy_calls, (std::vector<std::size_t>{256, 256, 88}));
  entropy_calls.clear();
  ASSERT_TRUE(detail::fill_from({}, fake_entropy));
  EXPECT_TRUE(entropy_calls.empty());
}

TEST(Random, FirstFailureEndsWithoutRetryAndLeavesNothing) {
  entropy_calls.clear();
  fail_at = 2;
  Bytes buffer(600);
  const auto result = detail::fill_from(buffer, fake_entropy);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "系统随机数不可用，无法生成密钥");
  // Two calls mean that the failed chunk was not tried again and the third was never asked for.
  EXPECT_EQ(entropy_calls.size(), 2u);
  // By then 512 bytes held 0xAB. All must be zero again, so that a caller who overlooks the error
  // holds no half-random key.
  EXPECT_EQ(buffer, Bytes(600, 0));
}

TEST(Random, EmptyBufferSucceedsAndLargeBuffersAreFilled) {
  EXPECT_TRUE(fill_random({}));
  Bytes large(1000, 0);
  ASSERT_TRUE(fill_random(large));
  // The last chunk is filled too: 24 zero bytes in a row is vanishingly unlikely.
  EXPECT_NE(Bytes(large.end() - 24, large.end()), Bytes(24, 0));
}

}  // namespace
}  // namespace quorvel_cloud::crypto
