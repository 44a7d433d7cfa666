/*
 * Checks how dropped paths become command proposals or refusals. candidates_from_paths gives one
 * candidate per path in input order, each with either a command and perhaps an app binding, or an
 * error text, and adds a closing notice when more than 64 paths come in. Apps found in the
 * catalogue take their title from there, others from their Info.plist. The last test covers
 * known_apps, which cuts a catalogue down to the entries such a call needs. Bundles and files are
 * real ones in a temporary folder.
 */
#include "search/drop.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/temp_dir.hpp"

namespace quorvel_mac_core::drop {
namespace {

namespace fs = std::filesystem;
using command_type::Binding;
using command_type::BindingRole;

// A bundle whose Info.plist holds the given string keys.
fs::path make_bundle(const fs::path& dir, const std::string& file_name,
                     const std::map<std::string, std::string>& keys) {
  const fs::path bundle = dir / file_name;
  fs::create_directories(bundle / "Contents");
  // The stream is a local variable, so it is flushed and closed on return, before a caller can
  // read the file.
  std::ofstream plist(bundle / "Contents" / "Info.plist");
  plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  // Values go into the XML as they are, so callers must pass text without markup characters such
  // as & or <.
  for (const auto& [key, value] : keys) plist << "<key>" << key << "</key><string>" << value << "</string>";
  // The package type is added for every bundle, which marks it as an ordinary application. Callers
  // should not pass that key themselves.
  plist << "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n";
  return bundle;
}

// The parts of a proposal that vary by case. An empty binding means the command is expected to
// carry no link to an app.
struct Expected {
  std::string alias, title;
  std::optional<Binding> binding;
};

void expect_command(const Candidate& c, const fs::path& path, const Expected& e) {
  EXPECT_EQ(c.first.origin, path.string());
  // The assertion guards the dereferences below. In a helper it leaves only the helper, so the
  // calling test goes on to its next candidate.
  ASSERT_TRUE(c.first.command) << path;
  EXPECT_FALSE(c.first.error);
  EXPECT_FALSE(c.first.warning);
  EXPECT_EQ(c.first.command->alias, e.alias) << path;
  EXPECT_EQ(c.first.command->title, e.title) << path;
  EXPECT_EQ(c.first.command->target, path.string()) << path;
  EXPECT_EQ(c.first.command->kind, quorvel_core::ActionKind::open);
  EXPECT_EQ(c.second, e.binding) << path;
}

// A refusal carries a reason and nothing else: no command, no warning and no binding.
void expect_refused(const Candidate& c, const std::string& origin, const std::string& reason) {
  EXPECT_EQ(c.first.origin, origin);
  EXPECT_FALSE(c.first.command);
  EXPECT_EQ(c.first.error, reason);
  EXPECT_FALSE(c.first.warning);
  EXPECT_FALSE(c.second);
}

TEST(DropTest, EachKindOfPathBecomesAProposalOrAReason) {
  testing::TempDir tree;
  const fs::path known =
      make_bundle(tree.path(), "Notes.app", {{"CFBundleIdentifier", "com.apple.Notes"}, {"CFBundleName", "Notes"}});
  // The entry's title differs from the bundle's own name "Notes". The first expectation asks for
  // the entry's title, which shows that the catalogue wins over the Info.plist.
  catalog::AppEntry entry;
  entry.key = "app:com.apple.Notes";
  entry.bundle_id = "com.apple.Notes";
  entry.path = known;
  entry.title = "备忘录";
  entry.names = {"备忘录", "Notes"};
  const catalog::Catalog catalog({entry});

  const fs::path outside =
      make_bundle(tree.path() / "elsewhere", "Editor.app",
                  {{"CFBundleIdentifier", "com.example.editor"}, {"CFBundleDisplayName", "Editor Pro"}});
  // Covers two things: an upper-case .APP ending still counts as an app, and a bundle without an
  // identifier gives a command with no binding.
  const fs::path upper = make_bundle(tree.path(), "Tool.APP", {{"CFBundleName", "Tool"}});
  // A folder with the app ending but no Info.plist. It must be refused and not proposed as a plain
  // folder.
  const fs::path broken = tree.path() / "Broken.app";
  fs::create_directories(broken);
  const fs::path archive = tree.path() / "backup archive.tar.gz";
  std::ofstream(archive) << "x";
  const fs::path folder = tree.path() / "My Projects";
  fs::create_directories(folder);
  const fs::path gone = tree.path() / "gone.txt";

  // The archive is passed twice on purpose. Repeats are not merged, so eight paths give eight
  // candidates and positions match the input.
  auto found = candidates_from_paths({known, outside, upper, broken, archive, folder, gone, archive}, catalog);
  ASSERT_EQ(found.size(), 8u);
  expect_command(found[0], known, {"备忘录", "备忘录", Binding{BindingRole::app, "com.apple.Notes"}});
  expect_command(found[1], outside, {"Editor-Pro", "Editor Pro", Binding{BindingRole::app, "com.example.editor"}});
  expect_command(found[2], upper, {"Tool", "Tool", std::nullopt});
  expect_refused(found[3], broken.string(), "无法读取应用“Broken.app”的信息");
  // The alias loses only the last extension and its space becomes a dash: "backup archive.tar.gz"
  // gives "backup archive.tar" and then "backup-archive.tar". The title keeps the whole file name.
  expect_command(found[4], archive, {"backup-archive.tar", "backup archive.tar.gz", std::nullopt});
  expect_command(found[5], folder, {"My-Projects", "My Projects", std::nullopt});
  expect_refused(found[6], gone.string(), "找不到“gone.txt”，它可能已被移动或删除");
  expect_command(found[7], archive, {"backup-archive.tar", "backup archive.tar.gz", std::nullopt});
}

TEST(DropTest, ATrailingSlashStillNamesTheLastComponent) {
  testing::TempDir tree;
  const fs::path folder = tree.path() / "My Projects";
  fs::create_directories(folder);
  const fs::path app = make_bundle(tree.path(), "Tool.app", {{"CFBundleName", "Tool"}});
  // In std::filesystem a path ending in a slash has an empty filename(), so a name taken directly
  // from it would be blank.
  const fs::path folder_slash = folder.string() + "/";
  const fs::path app_slash = app.string() + "/";
  const fs::path gone_slash = (tree.path() / "gone").string() + "/";

  auto found = candidates_from_paths({folder_slash, app_slash, gone_slash}, catalog::Catalog());
  ASSERT_EQ(found.size(), 3u);
  // Only the derived names ignore the slash; origin and target keep the path exactly as it was
  // given.
  expect_command(found[0], folder_slash, {"My-Projects", "My Projects", std::nullopt});
  expect_command(found[1], app_slash, {"Tool", "Tool", std::nullopt});
  expect_refused(found[2], gone_slash.string(), "找不到“gone”，它可能已被移动或删除");
}

TEST(DropTest, ReadsAtMostSixtyFourPathsAndSaysHowManyWereLeft) {
  testing::TempDir tree;
  std::vector<fs::path> paths;
  for (int i = 0; i < 70; ++i) paths.push_back(tree.path() / ("missing-" + std::to_string(i)));
  auto found = candidates_from_paths(paths, catalog::Catalog());
  // Of 70 paths, 64 are read and each gives a refusal because the file is missing. One notice
  // follows, making 65, and reports 70 - 64 = 6 left over.
  ASSERT_EQ(found.size(), 65u);
  EXPECT_EQ(found[63].first.origin, paths[63].string());
  // The notice belongs to no single path, so its origin is empty.
  expect_refused(found[64], "", "一次最多添加 64 个项目，其余 6 个没有读取");
  // Exactly 64 paths is still within the limit and brings no notice.
  EXPECT_EQ(candidates_from_paths(std::vector<fs::path>(paths.begin(), paths.begin() + 64), catalog::Catalog()).size(),
            64u);
}

// What the engine takes under the catalogue's lock before it reads the dropped bundles without it.
TEST(DropTest, KnownAppsHoldTheCatalogueEntriesOfTheReadPathsOnly) {
  testing::TempDir tree;
  const auto entry_at = [](const fs::path& path, const std::string& id, const std::string& title) {
    catalog::AppEntry entry;
    entry.key = "app:" + id;
    entry.bundle_id = id;
    entry.path = path;
    entry.title = title;
    entry.names = {title};
    return entry;
  };
  const fs::path notes = make_bundle(tree.path(), "Notes.app", {{"CFBundleIdentifier", "com.apple.Notes"}});
  const catalog::AppEntry dropped = entry_at(notes, "com.apple.Notes", "Notes");
  const catalog::AppEntry late = entry_at(tree.path() / "Late.app", "com.example.late", "Late");
  // Three entries separate the cases: one that is dropped, one that is never dropped, and one that
  // is dropped too late to be read.
  const catalog::Catalog catalog({dropped, entry_at(tree.path() / "Other.app", "com.example.other", "Other"), late});

  // Two paths are set here and the loop pads with 62 more, so the path added after it is number
  // 65.
  std::vector<fs::path> paths = {notes, tree.path() / "Unknown.app"};
  while (paths.size() < 64) paths.push_back(tree.path() / "missing");
  paths.push_back(late.path);  // the 65th is not read
  const catalog::Catalog known = known_apps(paths, catalog);
  // Whole entries are compared, so the reduced catalogue must carry each field over unchanged.
  // Paths without an entry add nothing.
  EXPECT_EQ(known.apps(), std::vector<catalog::AppEntry>{dropped});
  // The reduced catalogue has to be enough on its own to give the title and the binding.
  const auto from_known = candidates_from_paths({notes}, known);
  ASSERT_EQ(from_known.size(), 1u);
  expect_command(from_known[0], notes, {"Notes", "Notes", Binding{BindingRole::app, "com.apple.Notes"}});
}

}  // namespace
}  // namespace quorvel_mac_core::drop
