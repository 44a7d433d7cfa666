/*
 * Checks that an update manifest is believed only after its size, its signature and its contents
 * have passed, in that order. A Signer makes repeatable Ed25519 keys and signatures; feed_json
 * builds a good feed that tests then damage. To reach the checks on the contents, a test must sign
 * the damaged text itself, which verify_error does; a signature made before the change would stop
 * at the signature check. The last tests cover the link rule and the reading of public keys from
 * hex.
 */
#include <sodium.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/release.hpp"
#include "quorvel_cloud/update_manifest.hpp"

namespace quorvel_cloud::update {
namespace {

using nlohmann::json;

// An Ed25519 key pair made from a counting seed, so a start of 0x00 gives the bytes 0 to 31 and
// the same pair on each run. Another start gives an unrelated signer. The signature covers the
// domain text followed by the manifest, so one made over the bare manifest does not verify;
// passing an empty domain produces exactly that case.
struct Signer {
  PublicKey public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};

  explicit Signer(std::uint8_t seed_start) {
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(seed_start + i);
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  }

  std::string sign(std::string_view manifest, std::string_view domain = signature_domain) const {
    std::string message(domain);
    message += manifest;
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key.data());
    return encode_base64(signature);
  }
};

const Signer test_signer(0x00);  // the published test key

// Only the version text follows the argument; release_sequence stays 5009000, the number for
// 0.5.0. Optional fields such as scoop_cmd and artifacts are left out, so the accepted feed also
// shows that they may be absent.
json feed_json(std::string version = "0.5.0") {
  return json{
      {"schema", 1},
      {"product", "Quorvel"},
      {"channel", "stable"},
      {"key_id", "qv-release-2026-1"},
      {"generated_utc", "2026-12-01T00:00:00Z"},
      {"download_page", "https://quorvel.app/download"},
      {"mirrors",
       json::array({{{"id", "cn"}, {"region", "cn"}, {"base_url", "https://cn.quorvel.app"}, {"priority", 1}}})},
      {"platforms",
       {{"macos_universal",
         {{"version", version},
          {"release_sequence", 5009000},
          {"min_data_schema", 5},
          {"notes_summary", "修复"},
          {"notes_url", ""},
          {"install_cmd", "brew upgrade quorvel"}}}}}};
}

// Fixes the expected key id and defaults to the test key and the stable channel, so a test names
// only what it varies.
std::expected<UpdateFeed, std::string> verify(const std::string& manifest, const std::string& signature,
                                              const PublicKey& key = test_signer.public_key,
                                              std::string_view channel = "stable") {
  return verify_and_parse_feed(manifest, signature, channel, update_key_id, key);
}

// Signs the text after the change, so the signature is good and the error comes from the checks on
// the contents. "(accepted)" stands for success and keeps both outcomes comparable as text.
std::string verify_error(const json& feed) {
  const std::string manifest = feed.dump();
  const auto result = verify(manifest, test_signer.sign(manifest));
  return result ? std::string("(accepted)") : result.error();
}

TEST(UpdateManifest, CheckedInVectorVerifiesWithTheBuiltInTestKey) {
  std::ifstream in(std::string(QUORVEL_TEST_FIXTURES) + "/vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  const json vector = json::parse(text.str())["manifest"];
  const auto key = decode_public_key_hex(vector["public_key"].get<std::string>());
  ASSERT_TRUE(key.has_value());
  // Ties the key in the fixture to the one Signer derives, so the two cannot drift apart.
  EXPECT_EQ(*key, test_signer.public_key);
  const auto feed = verify(vector["manifest"], vector["signature"], *key);
  ASSERT_TRUE(feed.has_value()) << feed.error();
  EXPECT_EQ(feed->platforms.at("macos_universal").version, "0.5.0");
  EXPECT_EQ(feed->mirrors.at(0).base_url, "https://cn.quorvel.app");
}

TEST(UpdateManifest, ReleaseKeyDefaultsToTheTestKey) {
  const auto key = release_public_key();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(crypto_core_ed25519_is_valid_point(key->data()), 1);
}

TEST(UpdateManifest, GoodManifestPasses) {
  const std::string manifest = feed_json().dump();
  // White space around the signature is ignored, as a downloaded text file often ends in a line
  // break.
  const auto feed = verify(manifest, " \n" + test_signer.sign(manifest) + "\r\n");
  ASSERT_TRUE(feed.has_value()) << feed.error();
  EXPECT_EQ(feed->channel, "stable");
  EXPECT_EQ(feed->platforms.at("macos_universal").install_cmd, "brew upgrade quorvel");
  EXPECT_FALSE(feed->platforms.at("macos_universal").scoop_cmd.has_value());
}

TEST(UpdateManifest, TamperedOrForeignSignaturesFail) {
  const std::string manifest = feed_json().dump();
  const std::string signature = test_signer.sign(manifest);
  const std::string mismatch = "更新清单签名校验失败，已拒绝加载";
  std::string tampered = manifest;
  // Turns 0.5.0 into 9.5.0. The text is still a well-formed feed, so only the signature can give
  // the change away.
  tampered[tampered.find("0.5.0")] = '9';
  EXPECT_EQ(verify(tampered, signature).error(), mismatch);
  EXPECT_EQ(verify(manifest, test_signer.sign(manifest, "")).error(), mismatch);  // no domain
  const Signer other(0x40);
  EXPECT_EQ(verify(manifest, other.sign(manifest)).error(), mismatch);
  // A correct signature checked against someone else's key fails in the same way as a forged one.
  EXPECT_EQ(verify(manifest, signature, other.public_key).error(), mismatch);
}

TEST(UpdateManifest, SignatureFormIsChecked) {
  const std::string manifest = feed_json().dump();
  std::string signature = test_signer.sign(manifest);
  // 64 bytes make 22 groups of four characters, 88 in all, and the last two are padding.
  ASSERT_EQ(signature.size(), 88u);
  std::string url_safe = signature;
  for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  // A signature may happen to contain neither + nor /. Then one character is replaced, so that the
  // text surely leaves the standard alphabet.
  if (url_safe == signature) url_safe[0] = '-';
  EXPECT_EQ(verify(manifest, url_safe).error(), "更新签名解码失败，已拒绝加载");
  // 86 characters are the same signature without its two padding signs, which strict decoding
  // refuses.
  EXPECT_EQ(verify(manifest, signature.substr(0, 86)).error(), "更新签名解码失败，已拒绝加载");
  EXPECT_EQ(verify(manifest, encode_base64(Bytes(63, 1))).error(), "更新签名长度无效，已拒绝加载");
  // Empty text decodes without error to no bytes, so the length is at fault here and not the
  // encoding.
  EXPECT_EQ(verify(manifest, "").error(), "更新签名长度无效，已拒绝加载");
}

TEST(UpdateManifest, SizeIsCheckedBeforeTheSignature) {
  // "x" is not a usable signature either, so getting the size message shows that the size is
  // checked first.
  EXPECT_EQ(verify("", "x").error(), "更新清单大小无效，已拒绝加载");
  EXPECT_EQ(verify(std::string(max_manifest_bytes + 1, ' '), "x").error(), "更新清单大小无效，已拒绝加载");
}

TEST(UpdateManifest, RefusesAPublicKeyOffTheCurveOrOfSmallOrder) {
  const std::string manifest = feed_json().dump();
  PublicKey identity{};
  identity[0] = 1;  // the neutral element, of order 1: on the curve, refused by the strict verification
  EXPECT_EQ(verify(manifest, test_signer.sign(manifest), identity).error(), "更新清单签名校验失败，已拒绝加载");
  PublicKey off_curve{};
  std::array<unsigned char, 32> sum{};
  // Adding a point to itself fails when the bytes do not encode a point on the curve. The loop
  // counts up from 2 until that happens, which finds such a key without a hard-coded one.
  for (off_curve[0] = 2; crypto_core_ed25519_add(sum.data(), off_curve.data(), off_curve.data()) == 0;) {
    ++off_curve[0];
  }
  // A key that is no point at all is reported as a bad key, while the small-order key above ends
  // as a failed signature.
  EXPECT_EQ(verify(manifest, test_signer.sign(manifest), off_curve).error(), "更新公钥无效");
}

TEST(UpdateManifest, RefusesSmallOrderSignatureForgeries) {
  // R = identity and S = 0 satisfies the cofactored equation for any small-order key; strict verification
  // must refuse it.
  const std::string manifest = feed_json().dump();
  // The first 32 bytes of a signature are R and the last 32 are S, so setting the first byte to 1
  // encodes the identity and S stays 0.
  std::array<std::uint8_t, 64> forged{};
  forged[0] = 1;
  EXPECT_EQ(verify(manifest, encode_base64(forged)).error(), "更新清单签名校验失败，已拒绝加载");
}

TEST(UpdateManifest, FieldChecksInOrder) {
  // Starts from a fresh feed each time, so changes do not add up from one line to the next.
  auto with = [](auto change) {
    json feed = feed_json();
    change(feed);
    return verify_error(feed);
  };
  EXPECT_EQ(with([](json& f) { f["schema"] = 2; }), "不支持的更新清单版本：2");
  EXPECT_EQ(with([](json& f) { f["product"] = "Other"; }), "更新清单产品不匹配：Other");
  EXPECT_EQ(with([](json& f) { f["channel"] = "beta"; }), "更新清单通道不匹配：期望 stable，实际 beta");
  EXPECT_EQ(with([](json& f) { f["key_id"] = "k2"; }), "更新清单签名密钥标识不匹配：期望 qv-release-2026-1，实际 k2");
  EXPECT_EQ(with([](json& f) { f["download_page"] = "http://quorvel.app"; }), "更新清单下载地址必须以 https:// 开头");
  EXPECT_EQ(with([](json& f) { f["mirrors"] = json::array(); }), "更新清单缺少下载镜像配置");
  EXPECT_EQ(with([](json& f) { f["mirrors"][0]["id"] = "  "; }), "更新清单镜像地址必须以 https:// 开头");
  EXPECT_EQ(with([](json& f) { f["mirrors"][0]["base_url"] = "https:///x"; }), "更新清单镜像地址必须以 https:// 开头");
  EXPECT_EQ(with([](json& f) { f["platforms"]["macos_universal"]["version"] = " \t"; }),
            "更新清单平台 macos_universal 缺少版本号");
  // Both platforms have a bad link: one an upper-case scheme, the other a space. The one reported
  // is macos_universal, which sorts first.
  EXPECT_EQ(with([](json& f) {
              f["platforms"]["windows_x64"] = f["platforms"]["macos_universal"];
              f["platforms"]["windows_x64"]["notes_url"] = "HTTPS://x.y";
              f["platforms"]["macos_universal"]["notes_url"] = "https://a b";
            }),
            "更新清单平台 macos_universal 的更新说明链接必须以 https:// 开头");
  // A feed may list no platforms and may carry unknown fields, so the format can grow without
  // older readers refusing it.
  EXPECT_EQ(with([](json& f) { f.erase("platforms"); }), "(accepted)");
  EXPECT_EQ(with([](json& f) { f["unknown"] = {{"deep", 1}}; }), "(accepted)");
}

// A missing field, a wrong type or a number out of range all give one message, unlike a
// well-formed value that breaks a rule: schema 2 is an unsupported version, schema -1 is invalid
// JSON.
TEST(UpdateManifest, ShapeFaultsAreInvalidJson) {
  const std::string invalid = "更新清单 JSON 格式无效";
  auto with = [](auto change) {
    json feed = feed_json();
    change(feed);
    return verify_error(feed);
  };
  EXPECT_EQ(with([](json& f) { f.erase("generated_utc"); }), invalid);
  EXPECT_EQ(with([](json& f) { f["platforms"]["macos_universal"].erase("release_sequence"); }), invalid);
  EXPECT_EQ(with([](json& f) { f["schema"] = -1; }), invalid);
  // 4294967296 is 2^32, one more than 32 bits hold.
  EXPECT_EQ(with([](json& f) { f["mirrors"][0]["priority"] = 4294967296ull; }), invalid);
  EXPECT_EQ(with([](json& f) { f["platforms"]["macos_universal"]["scoop_cmd"] = 1; }), invalid);
  EXPECT_EQ(with([](json& f) {
              f["platforms"]["macos_universal"]["artifacts"] = json::array({{{"kind", "dmg"}}});
            }),
            invalid);

  const std::string not_json = "{\"schema\":1";
  EXPECT_EQ(verify(not_json, test_signer.sign(not_json)).error(), invalid);
  // A byte order mark is refused even when the signature covers it.
  const std::string with_bom = "\xEF\xBB\xBF" + feed_json().dump();
  EXPECT_EQ(verify(with_bom, test_signer.sign(with_bom)).error(), invalid);
}

TEST(UpdateManifest, RepeatedKeysAreRefusedExceptPlatformKeys) {
  std::string manifest = feed_json().dump();
  // Replaces the closing brace with a second product key. Its value is the same as the first, so
  // the repetition alone is refused.
  const std::string repeated_top = manifest.substr(0, manifest.size() - 1) + R"(,"product":"Quorvel"})";
  EXPECT_EQ(verify(repeated_top, test_signer.sign(repeated_top)).error(), "更新清单 JSON 格式无效");

  const std::string entry = feed_json("0.6.0")["platforms"]["macos_universal"].dump();
  // Points just past the opening brace of platforms. The search text has no spaces because dump
  // writes compact JSON. The 0.6.0 entry goes in there, ahead of the original.
  const auto at = manifest.find("\"platforms\":{") + std::string("\"platforms\":{").size();
  const std::string repeated_platform =
      manifest.substr(0, at) + "\"macos_universal\":" + entry + "," + manifest.substr(at);
  // The entry written last (the original 0.5.0) counts.
  const auto feed = verify(repeated_platform, test_signer.sign(repeated_platform));
  ASSERT_TRUE(feed.has_value()) << feed.error();
  EXPECT_EQ(feed->platforms.at("macos_universal").version, "0.5.0");
}

TEST(UpdateManifest, AnOlderSignedManifestVerifiesButDoesNotSortAbove) {
  // Replaying an old, correctly signed manifest is not an error here: the version comparison refuses to
  // call it an update.
  const std::string manifest = feed_json("0.4.9").dump();
  const auto feed = verify(manifest, test_signer.sign(manifest));
  ASSERT_TRUE(feed.has_value());
  const auto offered = release::release_policy(feed->platforms.at("macos_universal").version);
  const auto running = release::release_policy("0.5.0-beta.1");
  ASSERT_TRUE(offered && running);
  // 0.4.9 gives 4099000 and 0.5.0-beta.1 gives 5002001.
  EXPECT_LT(offered->sequence, running->sequence);
}

TEST(HttpsLinkRule, Cases) {
  const std::pair<const char*, bool> cases[] = {
      {"https://a", true},
      {"https://quorvel.app/x?y#z", true},
      {"https://", false},
      {"HTTPS://a.b", false},
      {"http://a.b", false},
      {"https:///a", false},
      {"https://a b", false},
      {"https://a\tb", false},
      {"https://a\xC2\xA0"
       "b",
       false},
      {"https://a\xE3\x80\x80", false},
      {"https://a\x7F", false},
      {"https://a\xC2\x85", false},
      {"https://a\xC2\x9F"
       "b",
       false},
      {"https://a\xFF", false},
      {"ftp://abcdefgh", false},
  };
  for (const auto& [link, expected] : cases) EXPECT_EQ(is_safe_https_url(link), expected) << link;
}

TEST(PublicKeyHex, DecodesSixtyFourDigits) {
  // The public key of the signer whose seed is the bytes 0 to 31.
  const std::string hex = "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8";
  EXPECT_EQ(*decode_public_key_hex(" " + hex + "\n"), test_signer.public_key);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(*decode_public_key_hex(upper), test_signer.public_key);
  EXPECT_EQ(decode_public_key_hex(hex.substr(1)).error(), "更新公钥长度无效");
  EXPECT_EQ(decode_public_key_hex("").error(), "更新公钥长度无效");
  // The g replaces the first digit, so the length is still 64 and the check of the characters has
  // to catch it.
  EXPECT_EQ(decode_public_key_hex("g" + hex.substr(1)).error(), "更新公钥包含非法十六进制字符");
}

}  // namespace
}  // namespace quorvel_cloud::update
