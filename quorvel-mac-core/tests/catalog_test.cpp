/*
 * Checks how bundles become catalogue entries and how the catalogue stays right as the disk
 * changes. Entries come from AppEntry::from_bundle, from hand-made values or from a scan of a
 * temporary tree; Catalog then keeps one entry per key and reports each update as a CatalogDiff.
 * Changes on disk take two steps: read_bundle_changes looks at the changed paths, and
 * apply_bundle_changes merges what it found. Several tests compare that route with a full scan,
 * because both must reach the same bundles.
 */
#include "quorvel_mac_core/catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "catalog_fake_bundles.hpp"

namespace quorvel_mac_core::catalog {
namespace {

using bundle::BundleInfo;
using testing::BundleShape;
using testing::make_bundle;
using testing::PlistValue;
using testing::TempTree;

// Entries built here with the same key differ in path and source alone, so nothing else can decide
// which duplicate is kept.
AppEntry entry(const std::string& key, const std::string& path, AppSource source = AppSource::Scan) {
  AppEntry e;
  e.key = key;
  e.path = path;
  e.title = key;
  e.names = {key};
  e.source = source;
  return e;
}

// Sorted, so that comparisons do not depend on the order in which a folder walk meets its entries.
std::vector<std::string> paths_of(const std::vector<AppEntry>& apps) {
  std::vector<std::string> out;
  for (const auto& a : apps) out.push_back(a.path.string());
  std::sort(out.begin(), out.end());
  return out;
}

// The title is the localised name in Chinese characters, although the kana name stands before it
// in the list. The remaining order is title, display name, then other localised names. "WeChat "
// is trimmed and falls together with the three plain copies.
TEST(AppEntryFromBundle, ChineseLocalisedTitleComesFirst) {
  BundleInfo info;
  info.path = "/Applications/WeChat.app";
  info.bundle_id = "com.tencent.xinWeChat";
  info.file_stem = "WeChat";
  info.name = "WeChat";
  info.display_name = "WeChat";
  info.localized = {"ウィーチャット", "微信", "WeChat "};
  const auto e = AppEntry::from_bundle(info, AppSource::Scan);
  EXPECT_EQ(e.key, "app:com.tencent.xinWeChat");
  EXPECT_EQ(e.title, "微信");
  EXPECT_EQ(e.names, (std::vector<std::string>{"微信", "WeChat", "ウィーチャット"}));
}

// With no Chinese name to pick, the display name stays the title. Duplicates are compared with
// letter case, so " Tool " merges into "Tool" but the stem "tool" remains, in last place. Without
// a bundle identifier the key is built from the path.
TEST(AppEntryFromBundle, KanaOnlyNamesKeepTheDisplayNameAndCaseVariantsStay) {
  BundleInfo info;
  info.path = "/opt/Tool.app";
  info.file_stem = "tool";
  info.display_name = "Tool";
  info.localized = {"ツール", " Tool "};
  const auto e = AppEntry::from_bundle(info, AppSource::Spotlight);
  EXPECT_EQ(e.key, "app:path:/opt/Tool.app");
  EXPECT_EQ(e.title, "Tool");
  EXPECT_EQ(e.names, (std::vector<std::string>{"Tool", "ツール", "tool"}));
  EXPECT_EQ(e.source, AppSource::Spotlight);
}

// The tests for a winner apply in order: lying under /Applications, then a scan over Spotlight,
// then the shorter path, then coming first. In the second case /Applications/A.app wins with 19
// characters against 8 and although it came from Spotlight, since the first test already decides.
TEST(CatalogRebuild, DuplicateRule) {
  struct Case {
    const char* label;
    std::vector<AppEntry> entries;
    std::string kept;
  } cases[] = {
      {"/Applications beats elsewhere, even later and longer",
       {entry("app:a", "/Users/me/Applications/A.app"), entry("app:a", "/Applications/Long Name/A.app")},
       "/Applications/Long Name/A.app"},
      {"/Applications is never replaced",
       {entry("app:a", "/Applications/A.app", AppSource::Spotlight), entry("app:a", "/x/A.app")},
       "/Applications/A.app"},
      {"scan beats spotlight outside /Applications",
       {entry("app:a", "/o/A.app", AppSource::Spotlight), entry("app:a", "/longer/path/A.app")},
       "/longer/path/A.app"},
      {"shorter path between scanned copies",
       {entry("app:a", "/long/er/A.app"), entry("app:a", "/s/A.app")},
       "/s/A.app"},
      {"complete tie keeps the first", {entry("app:a", "/p/A.app"), entry("app:a", "/q/A.app")}, "/p/A.app"},
      {"a sibling named like /Applications is not under it",
       {entry("app:a", "/Applications2/A.app"), entry("app:a", "/Applications/B/A.app")},
       "/Applications/B/A.app"},
  };
  for (const auto& c : cases) {
    const Catalog catalog(c.entries);
    ASSERT_EQ(catalog.apps().size(), 1u) << c.label;
    EXPECT_EQ(catalog.get("app:a")->path, c.kept) << c.label;
    // The losing entry is hidden from apps() but still kept as a copy.
    EXPECT_EQ(catalog.copies("app:a").size(), 2u) << c.label;
  }
}

// A kept entry stands where it stood in the input, not where its key first appeared. The winning
// copy of app:b is third, so app:a comes first.
TEST(CatalogRebuild, KeptEntriesFollowEntryOrderAndPathsCompareByComponents) {
  const Catalog catalog(
      {entry("app:b", "/x/B.app"), entry("app:a", "/y/A.app"), entry("app:b", "/Applications/B.app")});
  ASSERT_EQ(catalog.apps().size(), 2u);
  EXPECT_EQ(catalog.apps()[0].key, "app:a");
  EXPECT_EQ(catalog.apps()[1].path, "/Applications/B.app");
  // The doubled and the trailing slash make no difference, because the comparison goes by path
  // components.
  EXPECT_EQ(catalog.find_by_path("/Applications//B.app/")->key, "app:b");
  // This copy lost to the one in /Applications, and a search by path finds kept entries alone.
  EXPECT_EQ(catalog.find_by_path("/x/B.app"), nullptr);
  EXPECT_EQ(catalog.get("app:none"), nullptr);
}

// The three counts are added, removed and changed: C is new, A is absent from the new list, and B
// differs in its modification time, which is enough to count as changed.
TEST(CatalogDiff, CountsAddedRemovedAndChanged) {
  Catalog catalog({entry("app:a", "/a/A.app"), entry("app:b", "/a/B.app")});
  auto newer = entry("app:b", "/a/B.app");
  newer.mtime_ns = 5;
  const auto d = catalog.replace_source(AppSource::Scan, {newer, entry("app:c", "/a/C.app")});
  EXPECT_EQ(d, (CatalogDiff{1, 1, 1}));
  // Only entries of the named source are replaced. Both entries here came from the scan, so an
  // empty Spotlight list changes nothing.
  EXPECT_EQ(catalog.replace_source(AppSource::Spotlight, {}), CatalogDiff{});
}

// Deep.app is the fourth name below the root and is found; TooDeep.app is the fifth and is not.
// Hidden names, a package type in the wrong letter case, background-only apps, uninstallers in
// either language, and apps nested inside another bundle are left out too. A menu-bar app with
// LSUIElement stays, and so does one without an identifier.
TEST(Scan, FindsBundlesFourLevelsDownAndSkipsHiddenAndHelpers) {
  TempTree tree;
  const auto root = tree.path();
  make_bundle(root / "A/B/C", "Deep.app", {.id = "com.x.deep"});
  make_bundle(root / "A/B/C/D", "TooDeep.app", {.id = "com.x.toodeep"});
  make_bundle(root / ".hidden", "Hidden.app", {.id = "com.x.hidden"});
  make_bundle(root, ".Dot.app", {.id = "com.x.dot"});
  make_bundle(root, "Lower.app", {.id = "com.x.lower", .package_type = "appl"});
  make_bundle(root, "Agent.app", {.id = "com.x.agent", .extra = {{"LSBackgroundOnly", PlistValue::str("Yes")}}});
  make_bundle(root, "App Uninstaller.app", {.id = "com.x.un"});
  make_bundle(root, "卸载助手.app", {.id = "com.x.un2"});
  const auto host = make_bundle(root, "Host.app", {.id = "com.x.host"});
  make_bundle(host / "Contents/Library/LoginItems", "Login.app", {.id = "com.x.login"});
  make_bundle(root, "Menu.app", {.id = "com.x.menu", .extra = {{"LSUIElement", PlistValue::yes_no(true)}}});
  make_bundle(root, "NoId.app", {.binary = true});
  fs::create_directories(root / "Broken.app");
  // The link is listed under its own path next to Host.app. They share an identifier, so the scan
  // itself does not remove duplicates.
  fs::create_symlink(host, root / "Linked.app");

  // A root that does not exist adds nothing and does not disturb the others.
  const auto result = scan({root, root / "missing"});
  EXPECT_EQ(paths_of(result.apps),
            (std::vector<std::string>{(root / "A/B/C/Deep.app").string(), (root / "Host.app").string(),
                                      (root / "Linked.app").string(), (root / "Menu.app").string(),
                                      (root / "NoId.app").string()}));
  EXPECT_GE(result.ms, 0.0);
  const auto no_id =
      std::find_if(result.apps.begin(), result.apps.end(), [](const AppEntry& e) { return e.file_stem == "NoId"; });
  EXPECT_EQ(no_id->key, "app:path:" + (root / "NoId.app").string());
}

// The package type FNDR does not keep Finder out here, since the scan's filters are not applied. A
// missing path is skipped without leaving an empty entry.
TEST(Scan, FixedListIsReadWithoutFilters) {
  TempTree tree;
  const auto finder = make_bundle(tree.path(), "Finder.app", {.id = "com.apple.finder", .package_type = "FNDR"});
  const auto found = scan_fixed({finder, tree / "missing.app"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].key, "app:com.apple.finder");
}

// A stop asked for while a bundle is read ends the walk right after it, and the result says it is partial.
TEST(Scan, StopsBetweenBundlesAndSaysSo) {
  TempTree tree;
  const auto root = tree.path();
  // All five share one identifier. The full scan at the end still counts six apps, as merging by
  // key is the catalogue's work.
  for (int i = 0; i < 5; ++i) make_bundle(root / ("Group" + std::to_string(i)), "App.app", {.id = "com.x.app"});
  make_bundle(root, "Top.app", {.id = "com.x.top"});
  std::stop_source stop;
  int reads = 0;
  const ScanContext context{[&](const fs::path& path) {
                              // The stop is asked for during the second read, which still
                              // finishes. Its bundle is therefore kept, giving two reads and two
                              // apps.
                              if (++reads == 2) stop.request_stop();
                              return bundle::read_bundle(path);
                            },
                            stop.get_token()};
  const auto stopped = scan({root}, context);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(stopped.apps.size(), 2u);
  // The token is already stopped, so these calls return empty before they use the reader, and the
  // read count stays at 2.
  EXPECT_TRUE(scan_fixed({root / "Top.app"}, context).empty());
  EXPECT_TRUE(read_bundle_changes({root / "Top.app", root / "Group0"}, {root}, context).empty());
  EXPECT_EQ(reads, 2);

  const auto whole = scan({root});
  EXPECT_FALSE(whole.stopped);
  EXPECT_EQ(whole.apps.size(), 6u);
}

// A missing bundle is removed, but one that exists with an unreadable Info.plist keeps its old
// entry, so an app in the middle of an update does not vanish. A new folder is searched for
// bundles at more than one depth, which gives two added and one removed.
TEST(ApplyBundleChanges, DeletedUnreadableAndNewFolders) {
  TempTree tree;
  const auto root = tree.path();
  const auto gone = make_bundle(root, "Gone.app", {.id = "com.x.gone"});
  const auto flaky = make_bundle(root, "Flaky.app", {.id = "com.x.flaky"});
  Catalog catalog(scan({root}).apps);
  ASSERT_EQ(catalog.apps().size(), 2u);

  fs::remove_all(gone);
  testing::write_bytes(flaky / "Contents/Info.plist", "");  // mid-update
  make_bundle(root / "Suite", "One.app", {.id = "com.x.one"});
  make_bundle(root / "Suite/Tools", "Two.app", {.id = "com.x.two"});
  const auto d = catalog.apply_bundle_changes(read_bundle_changes({gone, flaky, root / "Suite"}, {root}));
  EXPECT_EQ(d, (CatalogDiff{2, 1, 0}));
  EXPECT_NE(catalog.get("app:com.x.flaky"), nullptr);
  EXPECT_NE(catalog.get("app:com.x.two"), nullptr);
  // The changed path lies inside One.app, which is still there. A change within a bundle must not
  // be taken for its deletion.
  EXPECT_EQ(
      catalog.apply_bundle_changes(read_bundle_changes({root / "Suite/One.app/Contents/Info.plist"}, {root})).removed,
      0u);
}

// Depth is counted from the root, not from the changed path, so starting at A/B does not reach
// Beyond.app on the fifth level. Naming that bundle directly does not let it in, nor does naming
// one below a hidden folder.
TEST(ApplyBundleChanges, NeverReachesFurtherThanAFullScan) {
  TempTree tree;
  const auto root = tree.path();
  Catalog catalog;
  make_bundle(root / "A/B/C", "Edge.app", {.id = "com.x.edge"});
  make_bundle(root / "A/B/C/D", "Beyond.app", {.id = "com.x.beyond"});
  make_bundle(root / "A/.cache", "Cached.app", {.id = "com.x.cached"});
  catalog.apply_bundle_changes(
      read_bundle_changes({root / "A/B", root / "A/B/C/D/Beyond.app", root / "A/.cache/Cached.app"}, {root}));
  EXPECT_EQ(paths_of(catalog.apps()), paths_of(scan({root}).apps));
  EXPECT_EQ(paths_of(catalog.apps()), (std::vector<std::string>{(root / "A/B/C/Edge.app").string()}));

  // The root itself is walked from the top, as a full scan does.
  Catalog whole;
  whole.apply_bundle_changes(read_bundle_changes({root}, {root}));
  EXPECT_EQ(paths_of(whole.apps()), paths_of(scan({root}).apps));
}

// A regular file where the bundle stood counts as the bundle being gone. This differs from a
// bundle folder with a damaged Info.plist, whose entry is kept.
TEST(ApplyBundleChanges, PlainFileRemovesWhatLayThere) {
  TempTree tree;
  const auto root = tree.path();
  make_bundle(root, "Was.app", {.id = "com.x.was"});
  Catalog catalog(scan({root}).apps);
  fs::remove_all(root / "Was.app");
  testing::write_bytes(root / "Was.app", "now a file");
  EXPECT_EQ(catalog.apply_bundle_changes(read_bundle_changes({root / "Was.app"}, {root})).removed, 1u);
}

// The engine reads the changes before it takes the catalogue's lock; applying them reads nothing more.
TEST(ApplyBundleChanges, ApplyingReadsNothingFromTheDisk) {
  TempTree tree;
  const auto root = tree.path();
  make_bundle(root, "Old.app", {.id = "com.x.old"});
  Catalog catalog(scan({root}).apps);
  fs::remove_all(root / "Old.app");
  make_bundle(root / "Suite", "New.app", {.id = "com.x.new"});
  auto changes = read_bundle_changes({root / "Old.app", root / "Suite"}, {root});
  // From here the disk says the opposite of what was read: Suite is gone and Old.app is back. The
  // result must still follow the earlier reading, with New.app added and Old.app removed.
  fs::remove_all(root / "Suite");
  make_bundle(root, "Old.app", {.id = "com.x.old"});
  EXPECT_EQ(catalog.apply_bundle_changes(std::move(changes)), (CatalogDiff{1, 1, 0}));
  EXPECT_EQ(paths_of(catalog.apps()), (std::vector<std::string>{(root / "Suite/New.app").string()}));
}

// The home folder enters the list in third place, and the order of the roots is part of the check.
// Bundle names are matched on the whole extension, ignoring letter case.
TEST(Roots, DefaultRootsAndBundleNames) {
  EXPECT_EQ(default_roots("/Users/me"),
            (std::vector<fs::path>{"/Applications", "/System/Applications", "/Users/me/Applications",
                                   "/System/Library/CoreServices/Applications"}));
  EXPECT_TRUE(is_app_bundle("/x/Y.APP"));
  EXPECT_FALSE(is_app_bundle("/x/Y.application"));
}

}  // namespace
}  // namespace quorvel_mac_core::catalog
