/*
 * Checks the explanation given for why a dropped path does or does not turn up in app search. The
 * fixture builds real bundles in a temporary tree, scans two root folders once into a catalogue,
 * and then asks diagnose_path about single paths. Bundles that a test makes later are on disk but
 * not in that catalogue, which is how the not-yet-scanned and outside-the-roots cases arise. A
 * last test covers the JSON form of a diagnosis without the fixture.
 */
#include "catalog/diagnose.hpp"

#include <gtest/gtest.h>

#include "catalog_fake_bundles.hpp"

namespace quorvel_mac_core::catalog {
namespace {

using testing::make_bundle;
using testing::PlistValue;
using testing::TempTree;

// Holds the state a diagnosis depends on: the tree, the scan roots, the catalogue and the hidden
// keys. It is rebuilt for each test, so bundles added by one test do not reach another.
class Diagnose : public ::testing::Test {
 protected:
  Diagnose() {
    roots_ = {tree_ / "Apps", tree_ / "More"};
    listed_ = make_bundle(tree_ / "Apps", "Listed.app", {.id = "com.x.listed", .display_name = "Listed One"});
    // Shares its identifier with the bundle in Apps but lies under the second root. The scan sees
    // both and the catalogue keeps the one in Apps, which the duplicate case relies on.
    copy_ = make_bundle(tree_ / "More/Sub/Deeper", "Listed.app", {.id = "com.x.listed"});
    make_bundle(tree_ / "Apps", "Secret.app", {.id = "com.x.secret", .name = "Secret"});
    // The scan has to come after the three bundles are written, since the catalogue is not
    // refreshed later.
    catalog_.replace_source(AppSource::Scan, scan(roots_).apps);
  }
  Diagnosis run(const fs::path& path) { return diagnose_path(path, catalog_, roots_, hidden_); }

  TempTree tree_;
  std::vector<fs::path> roots_;
  fs::path listed_, copy_;
  Catalog catalog_;
  std::set<std::string> hidden_{"app:com.x.secret"};
};

TEST_F(Diagnose, NotAnAppOrUnreadable) {
  testing::write_bytes(tree_ / "notes.txt", "x");
  fs::create_directories(tree_ / "Folder");
  fs::create_directories(tree_ / "Broken.app/Contents");
  // The property list is well-formed, but its root is an array and not a dictionary, so it has no
  // keys to read and counts as unreadable just like a missing one.
  testing::write_bytes(tree_ / "List.app/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
  EXPECT_EQ(run(tree_ / "notes.txt"),
            Diagnosis::make("not_an_app", "“notes.txt”不是应用（应用是以 .app 结尾的程序包）"));
  EXPECT_EQ(run(tree_ / "Folder").verdict, "not_an_app");
  // Nothing exists at this path. The .app ending alone is not enough, and the answer is the same
  // as for an ordinary file.
  EXPECT_EQ(run(tree_ / "Gone.app").detail, "“Gone.app”不是应用（应用是以 .app 结尾的程序包）");
  EXPECT_EQ(run(tree_ / "Broken.app"),
            Diagnosis::make("unreadable", "读不到“Broken.app”的应用信息（Info.plist），它可能已损坏或不完整"));
  EXPECT_EQ(run(tree_ / "List.app").verdict, "unreadable");
}

TEST_F(Diagnose, HelperReasons) {
  const auto agent =
      make_bundle(tree_.path(), "Agent.app", {.id = "a", .extra = {{"LSBackgroundOnly", PlistValue::yes_no(true)}}});
  const auto plugin = make_bundle(tree_.path(), "Plugin.app", {.id = "p", .package_type = "BNDL"});
  // Two reasons fit this bundle: it sits inside another app and its name starts with "Uninstall".
  // The expected text names the enclosing app, so that reason takes precedence.
  const auto nested = make_bundle(listed_ / "Contents/Helpers", "Uninstall Helper.app", {.id = "n"});
  // The capitals show that the uninstaller name is recognised whatever its letter case.
  const auto uninstaller = make_bundle(tree_.path(), "UNINSTALL Me.app", {.id = "u"});
  EXPECT_EQ(run(agent).detail, "“Agent.app”被当作辅助程序过滤了：它只在后台运行，没有界面");
  EXPECT_EQ(run(plugin).detail, "“Plugin.app”被当作辅助程序过滤了：它不是普通应用");
  EXPECT_EQ(run(nested).detail,
            "“Uninstall Helper.app”被当作辅助程序过滤了：它在另一个应用的包里，是那个应用的辅助程序");
  EXPECT_EQ(run(uninstaller).detail, "“UNINSTALL Me.app”被当作辅助程序过滤了：它看起来是卸载程序");
  EXPECT_EQ(run(uninstaller).verdict, "not_an_app");
}

TEST_F(Diagnose, HiddenFoundAndDuplicate) {
  // The hidden set holds "app:com.x.secret", the catalogue key made from the bundle identifier.
  // The detail shows the title "Secret" and not the file name.
  const auto hidden = run(tree_ / "Apps/Secret.app");
  EXPECT_EQ(hidden.verdict, "hidden");
  EXPECT_EQ(hidden.detail, "“Secret”已被隐藏，取消隐藏后就能搜到");
  EXPECT_EQ(hidden.actions, std::vector<std::string>{"unhide"});
  ASSERT_EQ(hidden.matches.size(), 1u);
  EXPECT_EQ(hidden.matches[0].path, (tree_ / "Apps/Secret.app").string());

  // The trailing slash must not prevent the match, and the path reported back is the catalogue's,
  // without the slash.
  const auto found = run(tree_ / "Apps/Listed.app/");
  EXPECT_EQ(found.verdict, "found");
  EXPECT_EQ(found.detail, "“Listed One”在应用清单里，可以直接搜索");
  EXPECT_EQ(found.matches, (std::vector<DiagnosisMatch>{{"app:com.x.listed", "Listed One", listed_.string()}}));

  const auto duplicate = run(copy_);
  EXPECT_EQ(duplicate.verdict, "duplicate");
  EXPECT_EQ(duplicate.detail, "同一个应用有多份，Quorvel 只保留一份：" + listed_.string());
  // The match points to the copy that was kept, not to the path that was asked about.
  EXPECT_EQ(duplicate.matches[0].path, listed_.string());
  EXPECT_FALSE(duplicate.folder.has_value());
}

TEST_F(Diagnose, NotScannedYetOrOutsideTheRoots) {
  // Created after the fixture's scan but under the root "More", so a rescan would reach it. That
  // is why the only action offered is "rescan".
  const auto fresh = make_bundle(tree_ / "More", "Fresh.app", {.id = "com.x.fresh"});
  const auto pending = run(fresh);
  EXPECT_EQ(pending.verdict, "not_found");
  EXPECT_EQ(pending.detail, "“Fresh.app”在扫描目录里，但还没有被扫描到，可以立即重新扫描");
  EXPECT_EQ(pending.actions, std::vector<std::string>{"rescan"});

  // Same identifier as a listed app, but this copy was never scanned.
  const auto desktop = make_bundle(tree_ / "Desktop", "Listed.app", {.id = "com.x.listed"});
  // Being outside the roots wins over the shared identifier. The fixture's second copy has that
  // same identifier but lies under a root, and is called a duplicate instead.
  const auto outside = run(desktop);
  EXPECT_EQ(outside.verdict, "outside_roots");
  EXPECT_EQ(outside.detail,
            "“Listed.app”不在扫描的文件夹里，可以把“" + (tree_ / "Desktop").string() + "”添加为扫描目录");
  EXPECT_EQ(outside.actions, std::vector<std::string>{"add_root"});
  EXPECT_EQ(outside.folder, (tree_ / "Desktop").string());
}

TEST(DiagnosisJson, KeysInDeclaredOrderAndFolderOnlyWhenSet) {
  auto d = Diagnosis::make("found", "“A”在应用清单里，可以直接搜索");
  d.matches = {{"app:a", "A", "/x/A.app"}};
  // Empty lists are still written as [], whereas an unset folder leaves its key out altogether.
  // The comparison is on text, so key order counts.
  EXPECT_EQ(d.to_json_text(), R"({"verdict":"found","detail":"“A”在应用清单里，可以直接搜索","actions":[],)"
                              R"("matches":[{"key":"app:a","title":"A","path":"/x/A.app"}]})");
  auto o = Diagnosis::make("outside_roots", "x");
  o.actions = {"add_root"};
  o.folder = "/Desktop";
  EXPECT_EQ(o.to_json_text(),
            R"({"verdict":"outside_roots","detail":"x","actions":["add_root"],"matches":[],"folder":"/Desktop"})");
}

}  // namespace
}  // namespace quorvel_mac_core::catalog
