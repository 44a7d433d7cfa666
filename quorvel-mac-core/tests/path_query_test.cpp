/*
 * Checks how typed text becomes a path and how a path becomes a result entry. parse turns a query
 * into a path or nothing, item builds the entry with its key, title and subtitle, abbreviate
 * shortens the home folder for display, and path_of_key leads from the key back to the path. The
 * first two tests are pure text work under an invented home folder; the test of item needs a real
 * one, because the subtitle depends on what is on disk.
 */
#include "search/path_query.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace quorvel_mac_core::path_query {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const fs::path kHome = "/Users/kim";

TEST(PathQueryTest, ParsesEveryFormOfPath) {
  struct Case {
    std::string query;
    std::optional<std::string> path;
  };
  // A backslash escapes the next character only in plain text, where a lone one at the end is
  // dropped; in quotes and file URLs it stays as typed. "~//etc/x" must stay below the home
  // folder, although joining an absolute "/etc/x" with fs::path would discard the home part. The s
  // suffix on the last rows keeps the bytes after the NUL, which a plain literal would lose.
  const std::vector<Case> table = {
      {"/Applications", "/Applications"},
      {"  /Applications///  ", "/Applications"},
      {"/", "/"},
      {"///", "/"},
      {"~", "/Users/kim"},
      {"~/", "/Users/kim"},
      {"~/Documents/a b", "/Users/kim/Documents/a b"},
      {"~//etc/x", "/Users/kim/etc/x"},
      {"\"/Volumes/My Disk/a\\b\"", "/Volumes/My Disk/a\\b"},
      {"'/tmp/it s'", "/tmp/it s"},
      {"\" ~/quoted \"", "/Users/kim/quoted"},
      {"/Volumes/My\\ Disk/a\\\\b\\", "/Volumes/My Disk/a\\b"},
      {"~/My\\ Files", "/Users/kim/My Files"},
      {"file:///Users/kim/My%20File.txt", "/Users/kim/My File.txt"},
      {"file://localhost/Users/kim/My%20File.txt", "/Users/kim/My File.txt"},
      {"file:///tmp/%E4%B8%AD%e6%96%87", "/tmp/中文"},
      {"file:///tmp/a\\ b", "/tmp/a\\ b"},
      {"\"file:///tmp/x%2Fy/\"", "/tmp/x/y"},
      // Not paths: the query goes to the unified search.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Documents/x", std::nullopt},
      {"~kim/x", std::nullopt},
      {"/tmp/a\nb", std::nullopt},
      {"/tmp/a\rb", std::nullopt},
      {"\"", std::nullopt},
      {"file://server/share/x", std::nullopt},
      {"file:///tmp/x%2", std::nullopt},
      {"file:///tmp/x%", std::nullopt},
      {"file:///tmp/x%GG", std::nullopt},
      {"file:///tmp/%FF", std::nullopt},
      {"file:///tmp/a%00b", std::nullopt},
      {"file:///tmp/a%00", std::nullopt},
      {"/tmp/a\0b"s, std::nullopt},
      {"\"/tmp/a\0b\""s, std::nullopt},
  };
  for (const Case& c : table) {
    auto parsed = parse(c.query, kHome);
    if (c.path) {
      ASSERT_TRUE(parsed) << c.query;
      EXPECT_EQ(parsed->string(), *c.path) << c.query;
    } else {
      EXPECT_FALSE(parsed) << c.query << " -> " << (parsed ? parsed->string() : "");
    }
  }
}

TEST(PathQueryTest, AbbreviatesTheHomeFolderByComponents) {
  EXPECT_EQ(abbreviate("/Users/kim", kHome), "~");
  EXPECT_EQ(abbreviate("/Users/kim/Music/a", kHome), "~/Music/a");
  // Shares its first letters with the home folder but is a different component, so a comparison of
  // plain prefixes would be wrong here.
  EXPECT_EQ(abbreviate("/Users/kimberly", kHome), "/Users/kimberly");
  EXPECT_EQ(abbreviate("/tmp", kHome), "/tmp");
  EXPECT_EQ(abbreviate("/Users/kim/x", "/Users/kim/"), "~/x");
}

TEST(PathQueryTest, ItemsTellFoldersFilesAndMissingPathsApart) {
  testing::TempDir home;
  fs::create_directory(home.path() / "Projects");
  std::ofstream(home.path() / "notes.txt") << "x";
  const std::string h = home.path().string();

  // The trailing slash is gone after parse; with it, the path's file name, and so the title, would
  // be empty.
  auto folder = item(*parse("~/Projects/", home.path()), home.path());
  EXPECT_EQ(folder.key, "path:" + h + "/Projects");
  EXPECT_EQ(folder.kind, items::ItemKind::path);
  EXPECT_EQ(folder.title, "Projects");
  EXPECT_EQ(folder.subtitle, "~/Projects · ↩ 在文件管理器中打开 · Ctrl+T 在终端中打开");
  EXPECT_EQ(folder.icon_path, h + "/Projects");

  auto file = item(*parse("~/notes.txt", home.path()), home.path());
  EXPECT_EQ(file.subtitle, "~/notes.txt · ↩ 打开 · Ctrl+T 在所在文件夹打开终端");

  // A path typed in full is still shown with "~", and a missing one gets neither an icon nor hints
  // for opening it.
  auto missing = item(*parse(h + "/gone", home.path()), home.path());
  EXPECT_EQ(missing.title, "gone");
  EXPECT_EQ(missing.subtitle, "~/gone · 不存在");
  EXPECT_FALSE(missing.icon_path);

  auto self = item(*parse("~", home.path()), home.path());
  EXPECT_EQ(self.title, home.path().filename().string());
  EXPECT_EQ(self.subtitle, "~ · ↩ 在文件管理器中打开 · Ctrl+T 在终端中打开");

  // The root has no file name, so the whole path serves as the title.
  auto root = item(*parse("/", home.path()), home.path());
  EXPECT_EQ(root.key, "path:/");
  EXPECT_EQ(root.title, "/");
  EXPECT_FALSE(root.alias || root.command_type || root.accepts_args || root.dangerous || root.score);
}

TEST(PathQueryTest, KeysWithANulNameNoPath) {
  EXPECT_EQ(path_of_key("path:/tmp/x"), fs::path("/tmp/x"));
  // Without the s suffix the literal would end at the NUL and read as the valid key "path:/tmp".
  EXPECT_FALSE(path_of_key("path:/tmp\0/x"s));
  EXPECT_FALSE(path_of_key("path:"));
  EXPECT_FALSE(path_of_key("app:/tmp/x"));
}

}  // namespace
}  // namespace quorvel_mac_core::path_query
