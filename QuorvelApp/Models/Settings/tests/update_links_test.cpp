/*
 * Pins down which links count as safe to open and how a check time is shown, using fixed inputs
 * and, for the time, a fixed time zone.
 */
#include "quorvel_app/settings/update_links.hpp"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace quorvel_app::settings {
namespace {

TEST(SafeHttpsLink, AcceptsAndRejectsAsTheRuleSays) {
  struct Case {
    const char* link;
    bool safe;
  };
  // An "@" is refused only before the first slash, where it would mark user info; in a path, query
  // or fragment it passes. The scheme must be lower case, and the bytes E2 80 A8 are a Unicode
  // line separator.
  const Case cases[] = {
      {"https://quorvel.app/download", true},
      {"https://quorvel.app", true},
      {"https://quorvel.app:8443/x?y=1#z", true},
      {"https://quorvel.app/user@path", true},
      {"https://quorvel.app/p?q=a@b", true},
      {"https://quorvel.app/p#frag@x", true},
      {"https://127.0.0.1:8080/notes", true},
      {"https://", false},
      {"https:///quorvel.app", false},
      {"https://user@quorvel.app/", false},
      {"https://quorvel.app/a b", false},
      {"https://quorvel.app/a\tb", false},
      {"https://quorvel.app/\n", false},
      {"http://quorvel.app/", false},
      {"HTTPS://quorvel.app/", false},
      {"https://quorvel.app/\x7f", false},
      {"https://quorvel.app:port/", false},
      {"https://quorvel.app/%zz", false},
      {"https://quorvel.app/\xE2\x80\xA8", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSafeHttpsLink(c.link), c.safe) << c.link;
}

class CheckTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied at once, because `setenv` may invalidate the pointer; `hadTz_` tells an unset
    // variable from an empty one.
    saved_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string saved_;
  bool hadTz_ = false;
};

TEST_F(CheckTime, FormatsInTheLocalTimeZone) {
  EXPECT_EQ(formatCheckTime(0), "1970-01-01 08:00");
  // 1,766,800,000 s is 01:46:40 UTC, so 09:46:40 at UTC+8; the seconds are cut off, not rounded.
  EXPECT_EQ(formatCheckTime(1766800000000), "2025-12-27 09:46");
}

}  // namespace
}  // namespace quorvel_app::settings
