/*
 * Checks how the system item catalogue is parsed, loaded from a folder and filtered by sets of
 * disabled and opted-in ids, first on small JSON texts and then on the catalogue in the resources
 * folder. Parsing accepts unknown keys but rejects the whole text on a single fault, with one
 * fixed error. Loading reads system-items.json and reports missing or badly encoded files as I/O
 * errors, distinct from damaged content. The last two tests guard the shipped data itself, so
 * editing the catalogue can make them fail without a code change.
 */
#include "quorvel_mac_core/system_items.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "support/print_error.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::system_items {
namespace {

const std::string kOne =
    R"({"id":"sys.a","title":"A","keywords":["x"],"action":{"type":"open_url","value":"u"},"dangerous":false})";

std::string document(const std::string& item) { return R"({"items":[)" + item + "]}"; }

TEST(SystemItemsTest, ReadsEachActionKindAndIgnoresUnknownKeys) {
  auto items = parse_catalog(R"({"items":[
    {"id":"sys.a","title":"A","subtitle":null,"keywords":[],"action":{"value":"u","type":"open_url"},"dangerous":false,"extra":1},
    {"id":"sys.b","title":"B","subtitle":"Sub","keywords":["k1","k2"],
     "action":{"type":"spawn","value":{"program":"/usr/bin/pmset","args":["sleepnow"],"note":"x"}},"dangerous":true},
    {"id":"quorvel.settings","title":"S","keywords":[],"action":{"type":"internal","value":"settings"},"dangerous":false}
  ],"version":3})");
  // error() is evaluated just when the assertion fails, so it is not called on a successful
  // result.
  ASSERT_TRUE(items) << items.error().message;
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0], (SystemItem{"sys.a", "A", std::nullopt, {}, OpenUrlAction{"u"}, false}));
  EXPECT_EQ((*items)[1],
            (SystemItem{"sys.b", "B", "Sub", {"k1", "k2"}, SpawnAction{"/usr/bin/pmset", {"sleepnow"}}, true}));
  EXPECT_EQ((*items)[2].action, SystemAction(InternalAction{"settings"}));
}

TEST(SystemItemsTest, AnyFaultMakesTheWholeCatalogueDamaged) {
  // The defects include missing or wrongly typed fields, a spawn without args, an unknown action
  // type, a repeated id key and text after the document. The repeated key matters because common
  // JSON readers silently keep one of the two values.
  const std::vector<std::string> broken = {
      document(R"({"id":"sys.a","title":"A","action":{"type":"open_url","value":"u"},"dangerous":false})"),
      document(
          R"({"id":"sys.a","title":"A","keywords":[],"action":{"type":"spawn","value":{"program":"p"}},"dangerous":false})"),
      document(R"({"id":"sys.a","title":"A","keywords":[],"action":{"type":"shell","value":"u"},"dangerous":false})"),
      document(R"({"id":"sys.a","title":"A","keywords":[],"action":{"type":"open_url"},"dangerous":false})"),
      document(
          R"({"id":"sys.a","title":"A","keywords":[1],"action":{"type":"open_url","value":"u"},"dangerous":false})"),
      document(R"({"id":"sys.a","title":"A","keywords":[],"action":{"type":"open_url","value":"u"},"dangerous":"no"})"),
      document(
          R"({"id":"sys.a","title":"A","subtitle":3,"keywords":[],"action":{"type":"open_url","value":"u"},"dangerous":false})"),
      document(
          R"({"id":"sys.a","id":"sys.b","title":"A","keywords":[],"action":{"type":"open_url","value":"u"},"dangerous":false})"),
      document(kOne) + " {}",
      R"({"items":{}})",
      R"([])",
      "",
  };
  for (const std::string& text : broken) {
    auto items = parse_catalog(text);
    ASSERT_FALSE(items) << text;
    EXPECT_EQ(items.error(), CoreError::make(ErrorCode::internal, "内置系统项文件已损坏")) << text;
  }
  // Control case: the wrapper and kOne are valid by themselves, so it was the trailing {} that
  // made the entry above fail.
  EXPECT_TRUE(parse_catalog(document(kOne)));
}

TEST(SystemItemsTest, UnreadableFilesAreIoFailures) {
  // Here testing:: means quorvel_mac_core::testing, found before GoogleTest's ::testing.
  testing::TempDir dir;
  auto missing = load_catalog(dir.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), CoreError::make(ErrorCode::io, "读写文件失败"));

  // The byte 0xFF never occurs in UTF-8. It must surface as an I/O error, not as the
  // damaged-catalogue error that parse_catalog gives for bad JSON.
  testing::write_text(dir.path() / "system-items.json", document(kOne) + "\xff");
  auto not_utf8 = load_catalog(dir.path());
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().code, ErrorCode::io);

  testing::write_text(dir.path() / "system-items.json", document(kOne));
  auto loaded = load_catalog(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), 1u);
}

TEST(SystemItemsTest, DisabledWinsOverOptingInADangerousItem) {
  SystemItem plain{"sys.a", "A", std::nullopt, {}, OpenUrlAction{"u"}, false};
  SystemItem risky{"sys.b", "B", std::nullopt, {}, OpenUrlAction{"u"}, true};
  // The second argument holds the disabled ids, the third the dangerous items opted in; a harmless
  // item needs no opt-in.
  EXPECT_TRUE(is_enabled(plain, {}, {}));
  EXPECT_FALSE(is_enabled(plain, {"sys.a"}, {}));
  EXPECT_FALSE(is_enabled(risky, {}, {}));
  EXPECT_TRUE(is_enabled(risky, {}, {"sys.b"}));
  EXPECT_FALSE(is_enabled(risky, {"sys.b"}, {"sys.b"}));
}

TEST(SystemItemsTest, ShippedCatalogueFollowsTheIdentifierConventions) {
  auto items = load_catalog(std::filesystem::path(QUORVEL_SOURCE_DIR) / "resources");
  ASSERT_TRUE(items) << items.error().message;
  std::set<std::string> ids;
  std::set<std::string> windows;
  for (const SystemItem& item : *items) {
    // insert reports false in second for an id already present, which exposes duplicates.
    EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    const bool own = item.id.starts_with("quorvel.");
    // Holds in both directions: a "quorvel." id must have an internal action, and an internal
    // action must have such an id.
    EXPECT_EQ(own, std::holds_alternative<InternalAction>(item.action)) << item.id;
    if (const auto* internal = std::get_if<InternalAction>(&item.action)) windows.insert(internal->window);
    if (!own) {
      EXPECT_TRUE(item.id.starts_with("sys.")) << item.id;
    }
  }
  // Exact equality, so adding an internal window to the catalogue means extending this set.
  EXPECT_EQ(windows, (std::set<std::string>{"settings", "manager", "new_command"}));
  EXPECT_TRUE(ids.contains("sys.settings"));
}

// The folders open in the desktop's file manager, named as the launcher's own action names it.
TEST(SystemItemsTest, ShippedFolderItemsNameTheFileManager) {
  auto items = load_catalog(std::filesystem::path(QUORVEL_SOURCE_DIR) / "resources");
  ASSERT_TRUE(items) << items.error().message;
  std::map<std::string, std::optional<std::string>> subtitles;
  for (const SystemItem& item : *items) subtitles[item.id] = item.subtitle;
  // Indexing inserts an empty optional for a missing id, so an absent item fails the comparison
  // instead of throwing.
  EXPECT_EQ(subtitles["sys.downloads"], "在文件管理器中打开下载文件夹");
  EXPECT_EQ(subtitles["sys.desktop"], "在文件管理器中打开桌面文件夹");
  for (const auto& [id, subtitle] : subtitles) EXPECT_EQ(subtitle.value_or("").find("访达"), std::string::npos) << id;
}

}  // namespace
}  // namespace quorvel_mac_core::system_items
