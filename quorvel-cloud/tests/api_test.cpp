/*
 * Pins the JSON wire form of the API messages: the exact text encode writes, and which bodies
 * decode accepts or refuses. The encoding tests compare whole strings, so member order, spacing
 * and left-out members all count. Many decoding tests start from a valid body and vary one part,
 * so that a refusal points at that part. The last test covers the conversion between the wire form
 * of the key derivation settings and the crypto parameters.
 */
#include <gtest/gtest.h>

#include "quorvel_cloud/api.hpp"
#include "quorvel_cloud/texts.hpp"

namespace quorvel_cloud::api {
namespace {

TEST(ApiEncode, WritesCompactBodiesInDeclaredOrder) {
  EXPECT_EQ(encode(EmailStartRequest{"a@b.c"}), R"({"email":"a@b.c"})");
  EXPECT_EQ(encode(EmailVerifyRequest{"a@b.c", "123456"}), R"({"email":"a@b.c","code":"123456"})");
  EXPECT_EQ(encode(PasswordLoginRequest{"a@b.c", "p\"w\\\n\x01密"}),
            R"({"email":"a@b.c","password":"p\"w\\\n\u0001密"})");
  EXPECT_EQ(encode(DeleteMeRequest{"a@b.c"}), R"({"confirmEmail":"a@b.c"})");
  // Byte fields travel as padded base64. The three lengths cover each padding case: three bytes
  // need none, one byte needs two signs and two bytes need one.
  EXPECT_EQ(encode(PutKeysRequest{7, Kdf{"argon2id", 65536, 3, 1, Bytes{1, 2, 3}}, Bytes{4}, Bytes{5, 6}}),
            R"({"expectedVersion":7,"kdf":{"alg":"argon2id","memoryKiB":65536,"iterations":3,"parallelism":1,)"
            R"("salt":"AQID"},"passwordWrapped":"BA==","recoveryWrapped":"BQY="})");
  EXPECT_EQ(encode(RegisterDeviceRequest{"macos", Bytes{0xFF}, "ab"}),
            R"({"platform":"macos","nameCiphertext":"/w==","installIdHash":"ab"})");
  // A false takeover is left out of the body instead of being written as false.
  EXPECT_EQ(encode(AttachDeviceRequest{"ab", false}), R"({"installIdHash":"ab"})");
  EXPECT_EQ(encode(AttachDeviceRequest{"ab", true}), R"({"installIdHash":"ab","takeover":true})");
  EXPECT_EQ(encode(RenameDeviceRequest{Bytes{}}), R"({"nameCiphertext":""})");
  EXPECT_EQ(encode(PushRequest{}), R"({"changes":[]})");
  // The second change carries the largest 64-bit revision, which must come out digit for digit and
  // would not survive a trip through a double. Its absent ciphertext is written as null, not left
  // out as takeover is.
  EXPECT_EQ(encode(PushRequest{{RecordChange{"r1", 0, Bytes{1}, false},
                                RecordChange{"r2", 18446744073709551615u, std::nullopt, true}}}),
            R"({"changes":[{"recordId":"r1","baseRev":0,"ciphertext":"AQ==","deleted":false},)"
            R"({"recordId":"r2","baseRev":18446744073709551615,"ciphertext":null,"deleted":true}]})");
}

TEST(ApiEncode, ReplacesBytesThatAreNotUtf8) {
  // The literal is split because \xFF followed directly by b would be read as one longer hex
  // escape. The bad byte is replaced by U+FFFD, the bytes EF BF BD, and encoding still succeeds.
  EXPECT_EQ(encode(EmailStartRequest{"a\xFF"
                                     "b"}),
            "{\"email\":\"a\xEF\xBF\xBD"
            "b\"}");
}

// Left without its closing brace so that tests can append further members before closing the
// object.
constexpr const char* me_json =
    R"({"id":"u1","email":"a@b.c","hasPassword":true,"hasKeyEnvelope":false,"storageUsedBytes":12)";

TEST(ApiDecode, ReadsMeWithOrWithoutOptionalMembers) {
  const auto plain = decode<Me>(std::string(me_json) + "}");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->id, "u1");
  EXPECT_TRUE(plain->has_password);
  EXPECT_EQ(plain->storage_used_bytes, 12u);
  EXPECT_FALSE(plain->session_device_id.has_value());
  // An explicit null reads the same as a missing member.
  EXPECT_FALSE(decode<Me>(std::string(me_json) + R"(,"sessionDeviceId":null})")->session_device_id.has_value());
  // Unknown members are skipped, even when they hold nested values.
  EXPECT_EQ(decode<Me>(std::string(me_json) + R"(,"sessionDeviceId":"d1","x":{"y":[1]}})")->session_device_id, "d1");
  // Here storageUsedBytes is missing; unlike sessionDeviceId it is required.
  EXPECT_FALSE(decode<Me>(R"({"id":"u1","email":"a@b.c","hasPassword":true,"hasKeyEnvelope":false})"));
}

TEST(ApiDecode, RefusesWhatIsNotExactlyTheMessage) {
  const std::string me = std::string(me_json) + "}";
  // The cases go from the frame to the members: empty input, a byte order mark, text after the
  // object and an array around it, then a repeated member, wrong types and a null. The numbers are
  // negative, fractional and 18446744073709551616, one more than 64 bits hold. The last has a byte
  // that is not UTF-8.
  const std::string cases[] = {
      "",
      "  ",
      "\xEF\xBB\xBF" + me,
      me + "x",
      me + "{}",
      "[" + me + "]",
      std::string(me_json) + R"(,"id":"u2"})",            // a member given twice
      std::string(me_json) + R"(,"sessionDeviceId":5})",  // optional but mistyped
      R"({"id":null,"email":"a@b.c","hasPassword":true,"hasKeyEnvelope":false,"storageUsedBytes":1})",
      R"({"id":"u","email":"a@b.c","hasPassword":1,"hasKeyEnvelope":false,"storageUsedBytes":1})",
      R"({"id":"u","email":"a@b.c","hasPassword":true,"hasKeyEnvelope":false,"storageUsedBytes":-1})",
      R"({"id":"u","email":"a@b.c","hasPassword":true,"hasKeyEnvelope":false,"storageUsedBytes":1.5})",
      R"({"id":"u","email":"a@b.c","hasPassword":true,"hasKeyEnvelope":false,"storageUsedBytes":18446744073709551616})",
      "{\"id\":\"\xFF\",\"email\":\"a\",\"hasPassword\":true,\"hasKeyEnvelope\":false,\"storageUsedBytes\":1}",
  };
  for (const auto& body : cases) EXPECT_FALSE(decode<Me>(body).has_value()) << body;
  // White space around the object is allowed, so the refusals above come from the other content.
  EXPECT_TRUE(decode<Me>(" \t\r\n" + me + "\n").has_value());
}

TEST(ApiDecode, RefusesNestingDeeperThanTheLimit) {
  auto nested = [](std::size_t depth) {
    // The enclosing object is a level too, so depth brackets nest depth + 1 levels: max_json_depth
    // - 1 brackets just reach the limit and max_json_depth exceed it by one.
    return std::string(me_json) + ",\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(decode<Me>(nested(max_json_depth - 1)).has_value());
  EXPECT_FALSE(decode<Me>(nested(max_json_depth)).has_value());
  // Far past the limit, where a reader recursing without a bound could exhaust the stack.
  EXPECT_FALSE(decode<Me>(nested(100000)).has_value());
}

TEST(ApiDecode, NullableCiphertextMustBePresent) {
  // The %s is a plain marker that the lambda below replaces by its two characters; no printf
  // formatting takes place.
  const std::string record = R"({"records":[{"recordId":"r","rev":1,"seq":2,%s"deleted":true,"updatedAt":"t"}],)"
                             R"("nextSince":2,"hasMore":false,"spaceSeq":2})";
  auto with = [&](const std::string& member) {
    std::string out = record;
    out.replace(out.find("%s"), 2, member);
    return out;
  };
  const auto null_body = decode<PullResponse>(with(R"("ciphertext":null,)"));
  ASSERT_TRUE(null_body.has_value());
  EXPECT_FALSE(null_body->records[0].ciphertext.has_value());
  EXPECT_EQ(decode<PullResponse>(with(R"("ciphertext":"AQI=",)"))->records[0].ciphertext, (Bytes{1, 2}));
  // Null is accepted but leaving the member out is not, so a deleted record has to say that it has
  // no content.
  EXPECT_FALSE(decode<PullResponse>(with("")).has_value());

  EXPECT_TRUE(decode<PushResponse>(
      R"({"applied":[{"recordId":"a","rev":1,"seq":1}],"conflicts":[{"recordId":"b","currentRev":3,)"
      R"("ciphertext":null,"deleted":true}],"spaceSeq":9})"));
  EXPECT_FALSE(decode<PushResponse>(
      R"({"applied":[],"conflicts":[{"recordId":"b","currentRev":3,"deleted":true}],"spaceSeq":9})"));
  // Trash and snapshot records are refused with a null ciphertext, unlike the pull and conflict
  // records above.
  EXPECT_FALSE(decode<TrashList>(R"({"records":[{"recordId":"r","rev":1,"ciphertext":null,"deletedAt":"t"}]})"));
  EXPECT_FALSE(
      decode<SnapshotDetail>(R"({"snapshot":{"id":"s","day":"d","seq":1,"recordCount":1,"bytes":1,"createdAt":"t"},)"
                             R"("records":[{"recordId":"r","rev":1,"ciphertext":null}]})"));
}

TEST(ApiDecode, Base64MustBeCanonical) {
  const std::string envelope = R"({"version":1,"kdf":{"alg":"argon2id","memoryKiB":65536,"iterations":3,)"
                               R"("parallelism":1,"salt":"%s"},"passwordWrapped":"AQ==","recoveryWrapped":"AQ==",)"
                               R"("updatedAt":"t"})";
  auto with_salt = [&](const std::string& salt) {
    std::string out = envelope;
    out.replace(out.find("%s"), 2, salt);
    return out;
  };
  const auto good = decode<KeyEnvelope>(with_salt("AAECAwQFBgcICQoLDA0ODw=="));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->kdf.salt.size(), 16u);
  // Three spoilt forms of the good salt: padding removed, a line break inside, and an underscore
  // from the URL-safe alphabet. The doubled backslash leaves a JSON escape, so the body is still
  // valid JSON and the line break appears once the string is decoded.
  for (const char* salt : {"AAECAwQFBgcICQoLDA0ODw", "AAECAwQFBgcICQoL\\nDA0ODw==", "AAECAwQFBgcICQoLDA0OD_=="}) {
    EXPECT_FALSE(decode<KeyEnvelope>(with_salt(salt)).has_value()) << salt;
  }
}

TEST(ApiDecode, ReadsTheOtherAnswers) {
  const std::string device = R"({"id":"d","platform":"macos","nameCiphertext":"AQ==","createdAt":"t","current":true})";
  const std::string space = R"({"id":"s","kind":"device","seq":1,"recordCount":2,"bytes":3,"updatedAt":"t"})";
  const std::string me = std::string(me_json) + "}";
  EXPECT_TRUE(decode<LoginResponse>(R"({"token":"tk","isNewAccount":false,"me":)" + me + "}"));
  // The same answer without isNewAccount is refused.
  EXPECT_FALSE(decode<LoginResponse>(R"({"token":"tk","me":)" + me + "}"));
  EXPECT_TRUE(decode<DeviceList>(R"({"devices":[)" + device + "]}"));
  EXPECT_TRUE(decode<Device>(device));
  EXPECT_TRUE(decode<SpaceList>(R"({"spaces":[)" + space + "]}"));
  const auto registered =
      decode<RegisterDeviceResponse>(R"({"device":)" + device + R"(,"space":)" + space + R"(,"me":)" + me + "}");
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(registered->space.kind, "device");
  // The space body has no device id, which reads as absent rather than as an error.
  EXPECT_FALSE(registered->space.device_id.has_value());
  EXPECT_TRUE(decode<SnapshotList>(
      R"({"snapshots":[{"id":"s","day":"2026-12-01","seq":1,"recordCount":1,"bytes":1,"createdAt":"t"}]})"));
  EXPECT_FALSE(decode<DeviceList>(R"({"devices":{}})"));
}

TEST(ApiDecode, ErrorBodyDetailsAreOptional) {
  // The extra members x and y, one at each level, are ignored, and missing details read as a JSON
  // null.
  const auto plain = decode<ErrorEnvelope>(R"({"error":{"code":"quota_exceeded","message":"满了","x":1},"y":2})");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->error.code, "quota_exceeded");
  EXPECT_TRUE(plain->error.details.is_null());
  // Details may be any JSON value, here an array of mixed types.
  EXPECT_EQ(decode<ErrorEnvelope>(R"({"error":{"code":"c","message":"m","details":[1,"a"]}})")->error.details,
            nlohmann::json::parse(R"([1,"a"])"));
  EXPECT_FALSE(decode<ErrorEnvelope>(R"({"error":{"code":"c"}})"));
}

TEST(KdfWire, ConvertsAndChecksParameters) {
  const crypto::KdfParams params{Bytes(16, 2), 65536, 3, 1};
  const Kdf kdf = Kdf::from_params(params);
  EXPECT_EQ(kdf.alg, "argon2id");
  EXPECT_EQ(*kdf.to_params(), params);

  Kdf other = kdf;
  // The algorithm name must match exactly: a different case, the sibling variants and an empty
  // name get the same error.
  for (const char* alg : {"Argon2id", "argon2i", "argon2d", ""}) {
    other.alg = alg;
    EXPECT_EQ(other.to_params().error(), std::string(texts::unsupported_kdf)) << alg;
  }
  // Starts from the valid settings again, so the memory size alone causes this error.
  Kdf weak = kdf;
  weak.memory_kib = 19455;
  EXPECT_EQ(weak.to_params().error(), std::string(texts::kdf_below_floor));
}

}  // namespace
}  // namespace quorvel_cloud::api
