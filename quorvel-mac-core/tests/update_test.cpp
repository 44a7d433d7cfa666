/*
 * Checks how an update request is turned into a helper call and how the helper's answer is
 * validated and reshaped. Control runs in a fixed order: availability and parameters first, then
 * the call, then the shape of the answer, then its content, and the check time is recorded only
 * for an answer that passes. FakeHelper stands in for the helper and logs calls and recorded
 * times, so a test can tell at which stage a check stopped. The rules for channels and URLs are
 * also tested on their own.
 */
#include <gtest/gtest.h>

#include "engine/update.hpp"
#include "support/print_error.hpp"

namespace quorvel_mac_core::update {
namespace {

using nlohmann::json;

// A valid answer that the tests alter one key at a time. The empty notesUrl and the blank
// installCmd are deliberate: the first must pass validation, the second must fall back to the
// default command.
json helper_answer() {
  return json{{"status", "up_to_date"},
              {"currentVersion", "0.4.0"},
              {"latestVersion", "0.4.0"},
              {"channel", "stable"},
              {"notesSummary", "说明"},
              {"notesUrl", ""},
              {"downloadPage", "https://quorvel.app/download"},
              {"installCmd", "  "}};
}

// Scripted helper: set available and answer before the check, then read calls and persisted after
// it.
struct FakeHelper {
  bool available = true;
  Result<json> answer = helper_answer();
  std::vector<std::pair<std::string, json>> calls;
  std::vector<std::int64_t> persisted;

  // The callbacks capture this, so the helper must outlive the environment. They read the fields
  // when called, not when env() runs.
  UpdateEnv env() {
    return UpdateEnv{
        [this] { return available; },
        [this](const std::string& op, const json& args) {
          calls.emplace_back(op, args);
          return answer;
        },
        [] { return std::int64_t{1700000000123}; },
        [this](std::int64_t ms) { persisted.push_back(ms); },
    };
  }
};

TEST(UpdateCheckTest, AsksAboutTheEngineVersionByDefaultAndRecordsTheTime) {
  FakeHelper helper;
  auto answer = check(helper.env(), json::object());
  ASSERT_TRUE(answer) << answer.error().message;
  ASSERT_EQ(helper.calls.size(), 1u);
  EXPECT_EQ(helper.calls[0].first, "update.check");
  EXPECT_EQ(helper.calls[0].second, (json{{"currentVersion", "0.4.0"}, {"channel", "stable"}}));
  // The fixed clock value appears both in the recorded time and in the answer, so the two cannot
  // drift apart.
  EXPECT_EQ(helper.persisted, std::vector<std::int64_t>{1700000000123});
  EXPECT_EQ((*answer)["checked_at_ms"], 1700000000123);
  EXPECT_EQ((*answer)["install_cmd"], default_install_cmd());
  EXPECT_EQ((*answer)["mirrors"], json::array());
  // An optional field the helper left out is absent from the result, not null or empty; mirrors,
  // by contrast, becomes an empty array.
  EXPECT_FALSE(answer->contains("scoop_cmd"));
  EXPECT_TRUE(default_install_cmd().starts_with("curl -fsSL https://"));
  EXPECT_TRUE(default_install_cmd().ends_with("/install.sh | bash"));
}

// Pins down which parameter wins. An empty current_version beats a filled currentVersion and falls
// back to the engine's 0.4.0, but a null one counts as absent and lets currentVersion through.
// Without an explicit channel the version decides, so 1.0.0-rc.1 asks for beta. Values are
// trimmed, and a blank base_url is not sent.
TEST(UpdateCheckTest, ParametersChooseVersionChannelAndBaseUrl) {
  struct Case {
    json params;
    json sent;
  } cases[] = {
      {{{"currentVersion", "1.3.0-beta.2"}}, {{"currentVersion", "1.3.0-beta.2"}, {"channel", "beta"}}},
      {{{"current_version", ""}, {"currentVersion", "2.0.0"}}, {{"currentVersion", "0.4.0"}, {"channel", "stable"}}},
      {{{"channel", " beta "}, {"base_url", "  "}}, {{"currentVersion", "0.4.0"}, {"channel", "beta"}}},
      {{{"baseUrl", " https://m.example/ "}},
       {{"currentVersion", "0.4.0"}, {"channel", "stable"}, {"baseUrl", "https://m.example/"}}},
      {{{"current_version", nullptr}, {"currentVersion", "1.0.0-rc.1"}},
       {{"currentVersion", "1.0.0-rc.1"}, {"channel", "beta"}}},
  };
  for (const auto& c : cases) {
    FakeHelper helper;
    ASSERT_TRUE(check(helper.env(), c.params)) << c.params.dump();
    EXPECT_EQ(helper.calls.at(0).second, c.sent) << c.params.dump();
  }
}

// Channel names are case-sensitive, so "Beta" is refused like an unknown one. A value of the wrong
// type gets a different message that names the parameter.
TEST(UpdateCheckTest, RefusalsBeforeTheHelperIsAsked) {
  struct Case {
    bool available;
    json params;
    ErrorCode code;
    const char* message;
  } cases[] = {
      {false, json::object(), ErrorCode::unsupported, "这个版本不含云端组件"},
      {true, {{"channel", "Beta"}}, ErrorCode::invalid_argument, "不支持的更新通道（仅支持 stable 或 beta）"},
      {true, {{"channel", "nightly"}}, ErrorCode::invalid_argument, "不支持的更新通道（仅支持 stable 或 beta）"},
      {true, {{"channel", 1}}, ErrorCode::invalid_argument, "参数 channel 格式不正确"},
      {true, {{"currentVersion", 1}}, ErrorCode::invalid_argument, "参数 currentVersion 格式不正确"},
  };
  for (const auto& c : cases) {
    FakeHelper helper;
    helper.available = c.available;
    auto answer = check(helper.env(), c.params);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), CoreError::make(c.code, c.message));
    // The refusal has to come before the call: a bad request must not reach the helper.
    EXPECT_TRUE(helper.calls.empty());
  }
}

// A network failure keeps its code but gets a fixed message in place of the helper's text, while
// other cloud errors pass through unchanged.
TEST(UpdateCheckTest, HelperFailuresAndBadAnswers) {
  FakeHelper network;
  network.answer = std::unexpected(CoreError::cloud("network", "timeout"));
  EXPECT_EQ(check(network.env(), {}).error(),
            CoreError::cloud("network", "暂时无法连接更新服务器，请检查网络后稍后重试"));
  FakeHelper other;
  other.answer = std::unexpected(CoreError::cloud("not_found", "没有这个通道"));
  EXPECT_EQ(check(other.env(), {}).error(), CoreError::cloud("not_found", "没有这个通道"));

  // Three ways for the shape to be wrong: a required key is missing, a mirror has a negative
  // priority, or the answer is not an object. They share one protocol error, and no check time is
  // recorded.
  json missing = helper_answer();
  missing.erase("latestVersion");
  json bad_mirror = helper_answer();
  bad_mirror["mirrors"] =
      json::array({json{{"id", "cn"}, {"region", "cn"}, {"baseUrl", "https://m"}, {"priority", -1}}});
  for (const json& shape : {missing, bad_mirror, json::array()}) {
    FakeHelper helper;
    helper.answer = shape;
    EXPECT_EQ(check(helper.env(), {}).error(), CoreError::cloud("protocol", "更新检查响应格式无效，请稍后重试"));
    EXPECT_TRUE(helper.persisted.empty());
  }
}

// These answers have the right shape but unacceptable content, hence update_invalid instead of
// protocol. The status is case-sensitive. A notesUrl of one space fails although an empty one
// passes, so only the empty string means no link. One bad mirror rejects the whole answer, even
// after a good one.
TEST(UpdateCheckTest, ValidationRejectsUnsafeAnswersWithoutRecording) {
  struct Case {
    const char* key;
    json value;
    const char* message;
  } cases[] = {
      {"status", "Available", "更新检查状态无效，已拒绝加载"},
      {"downloadPage", "http://quorvel.app", "更新下载地址必须以 https:// 开头"},
      {"notesUrl", " ", "更新说明链接必须以 https:// 开头"},
      {"mirrors",
       json::array({json{{"id", "a"}, {"region", "r"}, {"baseUrl", "https://ok"}, {"priority", 1}},
                    json{{"id", "b"}, {"region", "r"}, {"baseUrl", "ftp://x"}, {"priority", 2}}}),
       "更新镜像地址必须以 https:// 开头"},
  };
  for (const auto& c : cases) {
    FakeHelper helper;
    json answer = helper_answer();
    answer[c.key] = c.value;
    helper.answer = answer;
    EXPECT_EQ(check(helper.env(), {}).error(), CoreError::cloud("update_invalid", c.message)) << c.key;
    EXPECT_TRUE(helper.persisted.empty());
  }
}

// The helper's camelCase keys come out in snake_case. An install command with visible text is kept
// as it came, outer spaces included; trimming serves only to decide whether it is blank.
TEST(UpdateCheckTest, AnswerCopiesFieldsAndKeepsANonBlankInstallCommand) {
  FakeHelper helper;
  json answer = helper_answer();
  answer["status"] = "available";
  answer["installCmd"] = " brew upgrade quorvel ";
  answer["scoopCmd"] = "scoop update";
  answer["mirrors"] =
      json::array({json{{"id", "cn"}, {"region", "中国"}, {"baseUrl", "https://cn.m/q"}, {"priority", 3}}});
  helper.answer = answer;
  auto out = check(helper.env(), {});
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)["install_cmd"], " brew upgrade quorvel ");
  EXPECT_EQ((*out)["scoop_cmd"], "scoop update");
  EXPECT_EQ((*out)["mirrors"][0],
            (json{{"base_url", "https://cn.m/q"}, {"id", "cn"}, {"priority", 3}, {"region", "中国"}}));
  EXPECT_EQ((*out)["notes_summary"], "说明");
}

// The cases fit this rule: trim, take the text after the first hyphen up to the next dot, and
// compare it exactly with alpha, beta and rc. "1.3.0-beta.2" gives "beta" and matches. "rc1" and
// "Beta" do not match, and "1.0-x-beta" gives "x-beta", so it is stable.
TEST(UpdateRulesTest, ChannelForVersion) {
  for (const char* beta : {"1.3.0-beta.2", "1.3.0-rc.1", "1.3.0-alpha", " 2.0-rc "}) {
    EXPECT_EQ(channel_for_version(beta), "beta") << beta;
  }
  for (const char* stable : {"1.3.0-rc1", "1.3.0-Beta.1", "1.3.0", "1.0-x-beta"}) {
    EXPECT_EQ(channel_for_version(stable), "stable") << stable;
  }
}

TEST(UpdateRulesTest, SafeHttpsUrls) {
  for (const char* ok : {"https://quorvel.app/download", "https://h?u=a@b", "https://h#frag"}) {
    EXPECT_TRUE(is_safe_https_url(ok)) << ok;
  }
  // Refused are an empty host, user information before the host, and whitespace or control
  // characters in any position, including the no-break space and DEL. The scheme must be in lower
  // case.
  for (const char* bad : {"http://quorvel.app", "https://", "https:///path", "https://user@host/", "https://ho st/",
                          "https://host/\tx", "HTTPS://host", "https://host/\u00a0", "https://?q", "https://h\x7f"}) {
    EXPECT_FALSE(is_safe_https_url(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvel_mac_core::update
