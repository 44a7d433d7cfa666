/*
 * Runs "update.check" against a scripted fake cloud and compares the whole answer, the error or
 * the recorded requests. A test usually publishes a manifest with its signature, calls `check`,
 * and reads the response. The signature covers the exact manifest bytes, so a change to the text
 * needs a new signature unless the mismatch is what is being tested. Scripted answers serve
 * repeated calls until they are replaced, and `sent` keeps growing within one test, so later
 * requests are read from its end.
 */
#include <gtest/gtest.h>

#include "quorvel_cloud/texts.hpp"
#include "quorvel_sync/ipc/texts.hpp"
#include "quorvel_sync_gateway/texts.hpp"
#include "support/fakes.hpp"

namespace gw = quorvel_sync_gateway;
namespace ipc = quorvel_sync::ipc;
using gateway_test::Gateway;
using gateway_test::sign_manifest;
using nlohmann::json;

namespace {

// The ASSERT guards the reads of `error` below. It returns from this helper only, so a calling
// test continues with its next check after a failure here.
void expect_error(const ipc::Response& response, std::string_view code, std::string_view message) {
  ASSERT_FALSE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(response.error->code, code);
  EXPECT_EQ(response.error->message, message);
  EXPECT_FALSE(response.error->details.has_value());
}

// The release sequence is 1 for every version, so tests that vary the version get their outcome
// from the version text. There is no "scoop_cmd" here, which the answer reports as a null
// "scoopCmd".
json entry(const std::string& version) {
  return json{{"version", version},      {"release_sequence", 1},           {"min_data_schema", 5},
              {"notes_summary", "修复"}, {"notes_url", "https://n.test/1"}, {"install_cmd", "brew upgrade quorvel"}};
}

// The mirrors are listed with priority 2 before priority 1 on purpose: the expected answer keeps
// this order, so a sort by priority would fail the comparison.
json manifest(const std::string& channel, json platforms) {
  return json{{"schema", 1},
              {"product", "Quorvel"},
              {"channel", channel},
              {"key_id", "qv-release-2026-1"},
              {"generated_utc", "2026-12-21T00:00:00Z"},
              {"download_page", "https://quorvel.test/download"},
              {"mirrors",
               {{{"id", "b"}, {"region", "cn"}, {"base_url", "https://m2.test"}, {"priority", 2}},
                {{"id", "a"}, {"region", "eu"}, {"base_url", "https://m1.test"}, {"priority", 1}}}},
              {"platforms", platforms}};
}

class UpdateCheck : public testing::Test {
 protected:
  // Publishes a manifest and its signature on the fake source.
  void publish(const std::string& channel, const std::string& text, std::optional<std::string> signature = {}) {
    gateway.cloud->answer_text("GET /manifest/" + channel + ".json", 200, text);
    // The signature is made over `text` alone and the newline is added afterwards, so successful
    // checks also show that a line end after the signature is accepted. Passing a signature
    // replaces this whole body.
    gateway.cloud->answer_text("GET /manifest/" + channel + ".json.sig", 200,
                               signature.value_or(sign_manifest(text) + "\n"));
  }

  ipc::Response check(const std::string& current, const std::string& channel = "stable",
                      std::optional<std::string> base_url = {}) {
    json args{{"currentVersion", current}, {"channel", channel}};
    // An absent "baseUrl" and a blank one are different requests; the key is left out unless the
    // test gives a value.
    if (base_url) args["baseUrl"] = *base_url;
    return gateway.call("update.check", args);
  }

  Gateway gateway{/*with_key_store=*/false};  // started without an install id, as the engine does
};

TEST_F(UpdateCheck, ComparesReleaseSequences) {
  publish("stable", manifest("stable", {{"macos_universal", entry("0.5.0")}}).dump());
  auto response = check("0.5.0-beta.1");
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  // Compares the complete object, so an additional or missing key fails too. Manifest names such
  // as "base_url" and "notes_url" come back in camel case.
  EXPECT_EQ(*response.result,
            (json{{"channel", "stable"},
                  {"currentVersion", "0.5.0-beta.1"},
                  {"downloadPage", "https://quorvel.test/download"},
                  {"installCmd", "brew upgrade quorvel"},
                  {"latestVersion", "0.5.0"},
                  {"mirrors",
                   {{{"baseUrl", "https://m2.test"}, {"id", "b"}, {"priority", 2}, {"region", "cn"}},
                    {{"baseUrl", "https://m1.test"}, {"id", "a"}, {"priority", 1}, {"region", "eu"}}}},
                  {"notesSummary", "修复"},
                  {"notesUrl", "https://n.test/1"},
                  {"scoopCmd", nullptr},
                  {"status", "available"}}));
  // Equal versions count as up to date, and so does a running version ahead of the published one:
  // 0.6.0-alpha.0 is a prerelease, but its 0.6.0 part already outranks 0.5.0.
  EXPECT_EQ(check("0.5.0").result->at("status"), "up_to_date");
  EXPECT_EQ(check("0.6.0-alpha.0").result->at("status"), "up_to_date");

  const auto& sent = gateway.cloud->sent;
  // One check makes two requests, the manifest first and its signature second. The size is
  // asserted because the indexing below would otherwise read past the end.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].base_url, "https://download.quorvel.app:443");
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
  EXPECT_EQ(sent[1].header("Accept"), "text/plain");
  // The update source receives no credentials, as the check works without a signed-in account.
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
}

// Every call here must be refused on its arguments alone. Nothing is published, and the last line
// proves that no request was sent for any of them.
TEST_F(UpdateCheck, ArgumentChecksComeBeforeAnyDownload) {
  // Channel names are matched exactly: a capital letter is refused, and an empty name does not
  // fall back to "stable".
  expect_error(check("0.5.0", "Stable"), "protocol", gw::texts::unsupported_channel);
  expect_error(check("0.5.0", ""), "protocol", gw::texts::unsupported_channel);
  expect_error(check("0.5"), "protocol", "版本缺少 patch");
  // A source address may not carry a path, and plain http to this host is refused, although the
  // next test accepts http for 127.0.0.1.
  expect_error(check("0.5.0", "stable", "https://mirror.test/path"), "protocol", gw::texts::update_source_invalid);
  expect_error(check("0.5.0", "stable", "http://mirror.test:80"), "protocol", gw::texts::update_source_invalid);
  EXPECT_TRUE(gateway.cloud->sent.empty());
}

TEST_F(UpdateCheck, MirrorBaseAddressIsTrimmedAndBlankMeansTheDefault) {
  publish("beta", manifest("beta", {{"macos_universal", entry("0.5.0-beta.2")}}).dump());
  // Trimming covers the ideographic space U+3000 as well as ASCII blanks, and the closing slash is
  // dropped, leaving scheme, host and port.
  ASSERT_TRUE(check("0.5.0-beta.1", "beta", " \u3000http://127.0.0.1:8080/ ").ok);
  EXPECT_EQ(gateway.cloud->sent.back().base_url, "http://127.0.0.1:8080");
  ASSERT_TRUE(check("0.5.0-beta.1", "beta", "   ").ok);
  EXPECT_EQ(gateway.cloud->sent.back().base_url, "https://download.quorvel.app:443");
}

// Each case changes one step of the download and expects that step's own code and sentence. A 404
// means "not published"; other unexpected statuses, a redirect included, are reported with their
// number.
TEST_F(UpdateCheck, DownloadFailures) {
  struct Case {
    const char* name;
    std::uint16_t manifest_status;
    std::string manifest_body;
    std::uint16_t signature_status;
    std::string signature_body;
    const char* code;
    std::string message;
  };
  const std::string good = manifest("stable", {{"macos_universal", entry("0.5.0")}}).dump();
  // The oversized bodies are one byte past a round limit: 1048577 is 1 MiB + 1, and 4097 is 4096 +
  // 1. The empty manifest carries a matching signature, so its size is what gets refused. The
  // tampered one gains only a trailing space, which leaves the JSON equal but breaks the signature
  // over the bytes.
  const std::vector<Case> cases{
      {"manifest_404", 404, "", 200, "", "not_found", std::string(gw::texts::manifest_not_published)},
      {"manifest_503", 503, "", 200, "", "update_http_error", "检查更新失败（HTTP 503），请稍后重试"},
      {"manifest_redirect", 302, "", 200, "", "update_http_error", "检查更新失败（HTTP 302），请稍后重试"},
      {"manifest_too_large", 200, std::string(1048577, ' '), 200, "", "update_invalid",
       std::string(gw::texts::manifest_too_large)},
      {"signature_404", 200, good, 404, "", "not_found", std::string(gw::texts::signature_not_published)},
      {"signature_500", 200, good, 500, "", "update_http_error", "获取更新签名失败（HTTP 500），请稍后重试"},
      {"signature_too_large", 200, good, 200, std::string(4097, 'A'), "update_invalid",
       std::string(gw::texts::signature_too_large)},
      {"signature_not_utf8", 200, good, 200, "\xff\xfe", "update_invalid", std::string(gw::texts::signature_not_text)},
      {"empty_manifest", 200, "", 200, sign_manifest(""), "update_invalid",
       std::string(quorvel_cloud::texts::manifest_size_invalid)},
      {"tampered", 200, good + " ", 200, sign_manifest(good), "update_invalid",
       std::string(quorvel_cloud::texts::signature_mismatch)},
  };
  for (const Case& c : cases) {
    // Both answers are set again for every case, so nothing scripted by the previous one remains.
    gateway.cloud->answer_text("GET /manifest/stable.json", c.manifest_status, c.manifest_body);
    gateway.cloud->answer_text("GET /manifest/stable.json.sig", c.signature_status, c.signature_body);
    SCOPED_TRACE(c.name);
    expect_error(check("0.5.0-beta.1"), c.code, c.message);
  }
}

// The transport's own sentence reaches the user unchanged, whereas an HTTP status gets a sentence
// built around its number.
TEST_F(UpdateCheck, TransportFailuresAreNetworkAnswers) {
  gateway.cloud->fail("GET /manifest/stable.json", "无法连接到同步服务（找不到服务器，错误 -1003）");
  expect_error(check("0.5.0"), "network", "无法连接到同步服务（找不到服务器，错误 -1003）");
  gateway.cloud->factory_failure = "同步服务地址无效";
  expect_error(check("0.5.0"), "network", "同步服务地址无效");
}

TEST_F(UpdateCheck, ManifestContentChecks) {
  // The manifest is correctly signed but names another channel than the address it is served from,
  // so a genuine beta manifest cannot pass as the stable one.
  publish("stable", manifest("beta", {{"macos_universal", entry("0.5.0")}}).dump());
  expect_error(check("0.5.0"), "update_invalid", "更新清单通道不匹配：期望 stable，实际 beta");
  // A manifest without an entry for this platform is "not_found", not "up_to_date".
  publish("stable", manifest("stable", {{"windows_x64", entry("0.5.0")}}).dump());
  expect_error(check("0.5.0"), "not_found", gw::texts::platform_not_published);
  // A prerelease needs a number after its label: "0.5.0-beta" is refused where "0.5.0-beta.1" is
  // valid.
  publish("stable", manifest("stable", {{"macos_universal", entry("0.5.0-beta")}}).dump());
  expect_error(check("0.5.0"), "update_invalid", "版本缺少 prerelease ordinal");
  json with_scoop = entry("0.5.1");
  with_scoop["scoop_cmd"] = "scoop update quorvel";
  publish("stable", manifest("stable", {{"macos_universal", with_scoop}}).dump());
  EXPECT_EQ(check("0.5.0").result->at("scoopCmd"), "scoop update quorvel");
}

TEST_F(UpdateCheck, OnlyTheReleaseKeyIsBelieved) {
  const std::string text = manifest("stable", {{"macos_universal", entry("9.0.0")}}).dump();
  publish("stable", text);
  // This success shows that the manifest and signature are good, so the refusal below comes from
  // the changed key.
  ASSERT_TRUE(check("0.5.0").ok);
  quorvel_cloud::update::PublicKey other{};
  other[0] = 1;
  auto url = quorvel_cloud::ServerUrl::parse("https://sync.test");
  // The new state uses the same fake cloud, so it is served the same two bodies and differs in the
  // release key it checks them against.
  gateway.state = std::make_unique<gw::State>(gw::StateInit{
      *url, nullptr, std::nullopt, std::nullopt, gateway_test::fake_platform(gateway.cloud, gateway.files), other});
  auto refused = check("0.5.0");
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error->code, "update_invalid");
}

TEST_F(UpdateCheck, UnknownPlatformIsRefused) {
  auto platform = gateway_test::fake_platform(gateway.cloud, gateway.files);
  // The name is changed before the platform is handed to the new state. The manifest is valid, so
  // the answer is "protocol" for an unsupported system, not the "not_found" of a platform missing
  // from the manifest.
  platform.platform_name = "linux";
  auto url = quorvel_cloud::ServerUrl::parse("https://sync.test");
  gateway.state = std::make_unique<gw::State>(
      gw::StateInit{*url, nullptr, std::nullopt, std::nullopt, platform, gateway_test::test_release_public_key()});
  publish("stable", manifest("stable", {{"macos_universal", entry("0.5.0")}}).dump());
  expect_error(check("0.5.0"), "protocol", gw::texts::platform_unsupported);
}

}  // namespace
