// Parsing of the app's URL scheme into routes.
#include <gtest/gtest.h>

#include "quorvel_app/shell/url_route.hpp"

namespace quorvel_app {
namespace {

TEST(URLRouteParse, Table) {
  struct Case {
    const char* url;
    std::optional<URLRoute> route;
  };
  // Scheme and host ignore case but parameter names do not, so Q=abc leaves the text empty. The
  // first q wins, and a plus sign stays a plus instead of becoming a space. Relative paths are
  // dropped from an add, which is refused only when no absolute path is left. A malformed escape,
  // a tab or an angle bracket refuses the whole URL, while unescaped spaces and Chinese text pass.
  const Case cases[] = {
      {"quorvel://show?q=%E9%9F%B3%E4%B9%90", ShowRoute{"音乐"}},
      {"quorvel://show", ShowRoute{""}},
      {"QUORVEL://SHOW/?q=abc", ShowRoute{"abc"}},
      {"quorvel://show?Q=abc", ShowRoute{""}},
      {"quorvel://show?q", ShowRoute{""}},
      {"quorvel://show?x=1&q=a+b&q=second", ShowRoute{"a+b"}},
      {"quorvel:show?q=path-form", ShowRoute{"path-form"}},
      {"quorvel://add?path=/a&path=relative&path=/b", AddRoute{{"/a", "/b"}}},
      {"quorvel://add?path=%2FUsers%2Flin%2F%E6%96%87%E4%BB%B6", AddRoute{{"/Users/lin/文件"}}},
      {"quorvel://add?path=relative", std::nullopt},
      {"quorvel://add?path", std::nullopt},
      {"quorvel://add", std::nullopt},
      {"quorvel://settings", SettingsRoute{}},
      {"quorvel://account/", AccountRoute{}},
      {"quorvel://launch?key=cmd:1", std::nullopt},
      {"quorvel-dev://show", std::nullopt},
      {"show?q=1", std::nullopt},
      {"quorvel://show?q=%zz", std::nullopt},
      {"quorvel://show?q=微信", ShowRoute{"微信"}},
      {"quorvel://show?q=a b", ShowRoute{"a b"}},
      {"quorvel://add?path=/Users/lin/我的 文件", AddRoute{{"/Users/lin/我的 文件"}}},
      {"quorvel://show?q=微信%zz", std::nullopt},
      {"quorvel://show?q=a\tb", std::nullopt},
      {"quorvel://show?q=a<b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // A mismatch prints its URL and the loop goes on, so one run shows every failing row.
    EXPECT_EQ(parseURLRoute(c.url, "quorvel"), c.route) << c.url;
  }
}

// The scheme is compared whole: quorvel is a prefix of quorvel-dev, yet neither mode takes the
// other's URL.
TEST(URLRouteParse, EachModeAcceptsOnlyItsOwnScheme) {
  EXPECT_EQ(urlScheme(AppModeKind::dev), "quorvel-dev");
  EXPECT_EQ(urlScheme(AppModeKind::prod), "quorvel");
  EXPECT_EQ(parseURLRoute("quorvel-dev://settings", urlScheme(AppModeKind::dev)), URLRoute{SettingsRoute{}});
  EXPECT_EQ(parseURLRoute("quorvel://settings", urlScheme(AppModeKind::dev)), std::nullopt);
  EXPECT_EQ(parseURLRoute("quorvel-dev://settings", urlScheme(AppModeKind::prod)), std::nullopt);
}

TEST(URLRouteParse, AddRouteBecomesADropReview) {
  EXPECT_EQ(addRouteReviewParams(AddRoute{{"/a", "/b"}}), R"({"paths":["/a","/b"],"source":"drop"})");
  // The byte 0xff cannot occur in UTF-8, so this path has no JSON form and no parameters come
  // back.
  EXPECT_EQ(addRouteReviewParams(AddRoute{{"/a\xff"}}), std::nullopt);
}

}  // namespace
}  // namespace quorvel_app
