/*
 * Checks the command-line parser against a table of argument lists, each with the exact error text
 * expected or an empty string when it must be accepted. One parameterised test runs the rows, and
 * a separate test checks the parsed values and the default server.
 */
#include "quorvel_sync_gateway/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw = quorvel_sync_gateway;

namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string error;  // empty: accepted
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, FirstErrorWins) {
  const auto& c = GetParam();
  auto parsed = gw::parse_command_line(c.args);
  if (c.error.empty()) {
    // gtest evaluates the streamed part only when the check fails, so error() is not read from a
    // successful result.
    EXPECT_TRUE(parsed.has_value()) << parsed.error();
  } else {
    // ASSERT and not EXPECT: it leaves the test before error() is read from a result that holds a
    // value.
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// The longest identifier accepted; the row after it adds one character and must fail.
const std::string id64(64, 'a');

// Rows with two mistakes pin down which is reported: a bad server wins over a bad install id even
// when the id comes first. A value that starts with two dashes counts as missing, while "-" and
// "-x" are taken as values. Row names become test names, so they must be unique and use letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        Case{"nothing", {}, "缺少参数：--data-dir"}, Case{"data_dir_only", {"--data-dir", "/d"}, ""},
        Case{"data_dir_without_value", {"--data-dir"}, "参数缺少值：--data-dir"},
        Case{"value_that_is_an_option", {"--server", "--data-dir", "/d"}, "参数缺少值：--server"},
        Case{"empty_value", {"--data-dir", "/d", "--install-id", ""}, "参数缺少值：--install-id"},
        Case{"dash_value_accepted", {"--data-dir", "/d", "--install-id", "-"}, ""},
        Case{"single_dash_value_accepted", {"--data-dir", "-x"}, ""},
        Case{"repeated_before_unknown", {"--data-dir", "/a", "--data-dir", "/b", "--bogus"}, "参数重复：--data-dir"},
        Case{"unknown_before_missing", {"--bogus", "--data-dir", "/d"}, "未知参数：--bogus"},
        Case{"joined_value_unknown", {"--data-dir=/d"}, "未知参数：--data-dir=/d"},
        Case{"install_id_64", {"--data-dir", "/d", "--install-id", id64}, ""},
        Case{"install_id_65", {"--data-dir", "/d", "--install-id", id64 + "a"}, "安装标识无效"},
        Case{"install_id_underscore", {"--data-dir", "/d", "--install-id", "a_b"}, "安装标识无效"},
        Case{"install_id_non_ascii", {"--data-dir", "/d", "--install-id", "é"}, "安装标识无效"},
        Case{"loopback_server", {"--data-dir", "/d", "--server", "http://127.0.0.1:9000"}, ""},
        Case{"plain_http_server",
             {"--data-dir", "/d", "--server", "http://sync.example.com"},
             "同步服务地址必须使用 https://（仅本机测试服务可用 http://127.0.0.1:端口）：http://sync.example.com"},
        Case{"server_checked_before_install_id",
             {"--data-dir", "/d", "--install-id", "a_b", "--server", "ftp://x"},
             "同步服务地址必须以 https:// 开头：ftp://x"}),
    [](const auto& info) { return std::string(info.param.name); });

// The options come in the opposite order to most rows, to show that order does not matter. No
// server is given, so the https and port checks see the default.
TEST(CommandLineValues, DefaultServerAndGivenValues) {
  auto parsed = gw::parse_command_line(std::vector<std::string>{"--install-id", "abc-1", "--data-dir", "/data"});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->data_dir, "/data");
  EXPECT_EQ(parsed->install_id, "abc-1");
  EXPECT_TRUE(parsed->server.https);
  EXPECT_EQ(parsed->server.port, 443);
}

}  // namespace
