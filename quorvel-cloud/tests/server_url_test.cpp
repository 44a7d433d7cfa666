/*
 * Pins which server addresses are accepted, how they are normalised and which of three messages a
 * refusal gives. An accepted address becomes a lower-case host, a port and an https flag, and
 * base_url writes these back out. Plain http is accepted only for the local machine, and only with
 * an explicit port. The helpers build the expected messages, which end with the address as it was
 * typed.
 */
#include <gtest/gtest.h>

#include "quorvel_cloud/server_url.hpp"

namespace quorvel_cloud {
namespace {

std::string invalid(std::string_view text) { return "同步服务地址无效：" + std::string(text); }
std::string needs_https(std::string_view text) {
  return "同步服务地址必须使用 https://（仅本机测试服务可用 http://127.0.0.1:端口）：" + std::string(text);
}
std::string bad_scheme(std::string_view text) { return "同步服务地址必须以 https:// 开头：" + std::string(text); }

TEST(ServerUrl, AcceptsHttpsHostsWithOrWithoutPort) {
  struct Case {
    const char* text;
    const char* host;
    std::uint16_t port;
    bool https;
  };
  // Without a port, https means 443. A port may carry a plus sign or leading zeros, so +080 is 80.
  const Case cases[] = {
      {"https://sync.example.com", "sync.example.com", 443, true},
      {"https://sync.example.com/", "sync.example.com", 443, true},
      {"https://Sync.EXAMPLE.com:8443", "sync.example.com", 8443, true},
      {"https://h:1", "h", 1, true},
      {"https://h:65535", "h", 65535, true},
      {"https://h:+80", "h", 80, true},
      {"https://h:0080", "h", 80, true},
      {"https://10.0.0.1", "10.0.0.1", 443, true},
      {"http://127.0.0.1:8080", "127.0.0.1", 8080, false},
      {"http://LocalHost:9/", "localhost", 9, false},
      {"http://[::1]:8080", "[::1]", 8080, false},
      {"http://[::1]:+080/", "[::1]", 80, false},
  };
  for (const auto& c : cases) {
    const auto url = ServerUrl::parse(c.text);
    ASSERT_TRUE(url.has_value()) << c.text << ": " << url.error();
    EXPECT_EQ(*url, (ServerUrl{c.host, c.port, c.https})) << c.text;
  }
}

TEST(ServerUrl, RefusesWithTheFirstFailingRule) {
  // Ports run from 1 to 65535, so 0 and 65536 both fail. Bracketed hosts are refused with https,
  // and [::1] must be written in just that form.
  const char* invalid_cases[] = {
      "https://",
      "https:///",
      "https://h//",
      "https://h/path",
      "https://h?q=1",
      "https://h#f",
      "https://user@h",
      "https://h\\x",
      "https://h x",
      "https://h\xC2\xA0",
      "https://h:",
      "https://h:+",
      "https://h:-",
      "https://h:-1",
      "https://h:0",
      "https://h:65536",
      "https://h:8a",
      "https://:80",
      "https://[::1]:80",
      "https://h_1",
      "https://bücher.example",
      "http://127.0.0.1:80/x",
      "http://[::1]:",
      "http://[::1]:0",
      "http://[::1]x:80",
      "http://[::2]:80",
      "http://[0:0:0:0:0:0:0:1]:80",
      "http://[::1]:80/x",
  };
  for (const char* text : invalid_cases) EXPECT_EQ(ServerUrl::parse(text).error(), invalid(text)) << text;

  const char* https_cases[] = {"http://127.0.0.1",      "http://localhost",     "http://localhost/",
                               "http://example.com:80", "http://10.0.0.1:8080", "http://127.0.0.2:8080",
                               "http://[::1]",          "http://[::1]/"};
  for (const char* text : https_cases) EXPECT_EQ(ServerUrl::parse(text).error(), needs_https(text)) << text;

  // The scheme must be in lower case, although the host may use any case.
  const char* scheme_cases[] = {"HTTPS://h", "Http://127.0.0.1:80", "ftp://h", "h.example.com", "http:/", ""};
  for (const char* text : scheme_cases) EXPECT_EQ(ServerUrl::parse(text).error(), bad_scheme(text)) << text;
}

TEST(ServerUrl, BaseUrlAlwaysWritesThePort) {
  // The port is written even when it is the default, so addresses with and without :443 give the
  // same base URL.
  EXPECT_EQ(ServerUrl::parse("https://h.example/")->base_url(), "https://h.example:443");
  EXPECT_EQ(ServerUrl::parse("http://127.0.0.1:8080")->base_url(), "http://127.0.0.1:8080");
  EXPECT_EQ(ServerUrl::parse("http://[::1]:8080")->base_url(), "http://[::1]:8080");
}

TEST(ServerUrl, DefaultsAreHttps) {
  // The built-in addresses must pass the same parser as typed ones.
  for (auto text : {default_cloud_endpoint, default_update_source}) {
    const auto url = ServerUrl::parse(text);
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->https);
  }
}

}  // namespace
}  // namespace quorvel_cloud
