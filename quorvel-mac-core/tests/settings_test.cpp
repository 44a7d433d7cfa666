/*
 * Checks the settings record from its defaults and rules to its JSON form and its file. from_json
 * is strict about the form of a tree, validate checks the values, and load and save apply both to
 * a file of at most 1 MiB. load returns usable settings in every case tested: it falls back to the
 * defaults with a message, and it moves a damaged or oversized file aside under a new name. save
 * leaves the old file as it was when it fails. The file tests each work in a TempDir of their own,
 * so no state passes between them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <quorvel_core/strict_json.hpp>

#include "quorvel_mac_core/settings.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

constexpr const char* kDamaged = "设置文件损坏，已恢复默认设置，原文件已保留";

// Returns the names of the files that load moved aside. They are sorted because directory
// iteration has no fixed order.
std::vector<std::string> set_aside_copies(const TempDir& tmp) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(tmp.path())) {
    auto name = e.path().filename().string();
    if (name.starts_with("settings.json.bad-")) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SettingsDefaultsTest, ModesDifferOnlyInTheHotkey) {
  Settings prod = Settings::default_for(Mode::prod);
  Settings dev = Settings::default_for(Mode::dev);
  EXPECT_EQ(prod.hotkey, (HotkeySpec{49, 2048}));
  EXPECT_EQ(dev.hotkey, (HotkeySpec{16, 6400}));
  // With the one expected difference removed, comparing the whole records shows that no other
  // field depends on the mode.
  dev.hotkey = prod.hotkey;
  EXPECT_EQ(prod, dev);
  EXPECT_EQ(prod.max_results, 8u);
  EXPECT_EQ(prod.terminal_app, "com.apple.Terminal");
  EXPECT_TRUE(prod.validate());
}

// Modifiers are bits added together: 6400 is 4096 + 2048 + 256, shown as ⌃⌥⌘, and 0x1300 is 0x1000
// + 0x200 + 0x100, shown as ⌃⇧⌘. A key code without a name is shown by its number, as in Key10.
TEST(HotkeyDisplayTest, GlyphsInFixedOrderThenKeyName) {
  EXPECT_EQ((HotkeySpec{49, 2048}).display(), "⌥Space");
  EXPECT_EQ((HotkeySpec{16, 6400}).display(), "⌃⌥⌘Y");
  EXPECT_EQ((HotkeySpec{49, 0x1300}).display(), "⌃⇧⌘Space");
  EXPECT_EQ((HotkeySpec{10, 0x100}).display(), "⌘Key10");
  EXPECT_EQ((HotkeySpec{126, 0}).display(), "↑");
}

// Each case starts from valid defaults and breaks one rule. 0x200 is ⇧ alone, which does not make
// a hotkey. The terminal name holds an ideographic space, which counts as blank like the ordinary
// ones. The last case breaks two rules and must report the result count, which is checked first.
TEST(SettingsValidateTest, ReportsTheFirstBrokenRule) {
  struct Case {
    void (*change)(Settings&);
    const char* message;
  } cases[] = {
      {[](Settings& s) { s.max_results = 7; }, "结果数量只能是 5、8、12、20、30 或 50"},
      {[](Settings& s) { s.hotkey.modifiers = 0x200; }, "热键至少要包含 ⌘、⌃ 或 ⌥ 中的一个"},
      {[](Settings& s) { s.extra_scan_roots.assign(21, "/a"); }, "追加的扫描目录最多 20 个"},
      {[](Settings& s) { s.extra_scan_roots = {"Applications"}; }, "扫描目录必须是完整路径（以 / 开头）"},
      {[](Settings& s) { s.terminal_app = " \u3000 "; }, "请选择一个终端应用"},
      {[](Settings& s) { s.last_update_check_ms = -1; }, "上次检查更新时间无效"},
      {[](Settings& s) {
         s.max_results = 7;
         s.terminal_app = "";
       },
       "结果数量只能是 5、8、12、20、30 或 50"},
  };
  for (const auto& c : cases) {
    Settings s = Settings::default_for(Mode::prod);
    c.change(s);
    auto result = s.validate();
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().code, ErrorCode::invalid_argument);
    EXPECT_EQ(result.error().message, c.message);
  }
}

// These keys may be absent from a tree given to from_json. Others may not: the next test shows
// that a tree without terminal_app is refused.
TEST(SettingsReaderTest, MissingOptionalKeysTakeTheirDefaults) {
  json tree = Settings::default_for(Mode::prod).to_json();
  tree.erase("show_action_hint");
  tree.erase("account_entry_hidden");
  tree.erase("auto_check_updates");
  tree.erase("remembered_origin");
  auto s = Settings::from_json(tree);
  ASSERT_TRUE(s) << s.error();
  EXPECT_TRUE(s->show_action_hint);
  EXPECT_FALSE(s->account_entry_hidden);
  EXPECT_FALSE(s->auto_check_updates);
}

// Each value replaces one key of a valid tree. Integers must be written as integers, so 8.0 fails,
// and must fit their field: 65536 is one above the 16-bit range and 4294967296 one above the
// 32-bit range. Names are case-sensitive, and nested objects need all their members.
TEST(SettingsReaderTest, RefusesWrongForms) {
  const std::pair<const char*, json> bad[] = {
      {"sounds", nullptr},
      {"max_results", 8.0},
      {"max_results", -8},
      {"hotkey", json{{"key_code", 49}}},
      {"hotkey", json{{"key_code", 65536}, {"modifiers", 256}}},
      {"window_position", "Remember"},
      {"appearance", 1},
      {"extra_scan_roots", json::array({1})},
      {"remembered_origin", json{{"x", 1}}},
      {"version", 4294967296ull},
  };
  for (const auto& [key, value] : bad) {
    json tree = Settings::default_for(Mode::prod).to_json();
    tree[key] = value;
    EXPECT_FALSE(Settings::from_json(tree)) << key << " " << value.dump();
  }
  json tree = Settings::default_for(Mode::prod).to_json();
  tree.erase("terminal_app");
  EXPECT_FALSE(Settings::from_json(tree));
}

TEST(SettingsReaderTest, ValueTreeRoundTrips) {
  Settings s = Settings::default_for(Mode::dev);
  s.remembered_origin = Origin{12.5, -3};
  s.extra_scan_roots = {"/Volumes/Apps"};
  s.last_update_check_ms = 1700000000000;
  s.window_position = WindowPosition::remember;
  s.appearance = Appearance::dark;
  auto back = Settings::from_json(s.to_json());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
  // The two optional values are written differently when unset: the check time is left out, while
  // the origin stays as null.
  EXPECT_FALSE(Settings::default_for(Mode::dev).to_json().contains("last_update_check_ms"));
  EXPECT_TRUE(Settings::default_for(Mode::dev).to_json()["remembered_origin"].is_null());
}

TEST(SettingsFileTest, PrettyTextInDeclaredOrderEndingWithLineFeed) {
  std::string text = Settings::default_for(Mode::prod).file_text();
  EXPECT_TRUE(
      text.starts_with("{\n  \"version\": 1,\n  \"hotkey\": {\n    \"key_code\": 49,\n    \"modifiers\": 2048\n  },\n"))
      << text;
  EXPECT_NE(text.find("\"remembered_origin\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("\"extra_scan_roots\": [],\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("  \"auto_check_updates\": false\n}\n")) << text;
  // Sorted keys would put "appearance" first, so this holds only while the writer keeps the
  // declared order.
  EXPECT_LT(text.find("\"max_results\""), text.find("\"appearance\""));
}

// Unlike from_json, load accepts a file with a single known key and takes the rest from the
// defaults of the mode. An unknown key is no damage; it disappears at the next save.
TEST(SettingsFileTest, SaveThenLoadKeepsTheRecordAndDropsUnknownKeys) {
  TempDir tmp;
  fs::path path = tmp / "settings.json";
  write_text(path, R"({"max_results": 12, "unknown": true})");
  auto loaded = Settings::load(path, Mode::prod);
  EXPECT_FALSE(loaded.message);
  EXPECT_EQ(loaded.settings.max_results, 12u);
  EXPECT_EQ(loaded.settings.hotkey, (HotkeySpec{49, 2048}));
  EXPECT_EQ(read_text(path), R"({"max_results": 12, "unknown": true})");  // loading never writes

  loaded.settings.last_update_check_ms = 42;
  ASSERT_TRUE(loaded.settings.save(path));
  EXPECT_EQ(read_text(path).find("unknown"), std::string::npos);
  // No temporary file may remain beside the settings after a successful save.
  EXPECT_FALSE(fs::exists(tmp / "settings.json.tmp"));
  auto again = Settings::load(path, Mode::prod);
  EXPECT_FALSE(again.message);
  EXPECT_EQ(again.settings, loaded.settings);
}

// A missing file is the normal first start: no message, and load does not create the file.
TEST(SettingsFileTest, MissingFileGivesDefaultsWithoutMessage) {
  TempDir tmp;
  auto loaded = Settings::load(tmp / "settings.json", Mode::dev);
  EXPECT_FALSE(loaded.message);
  EXPECT_EQ(loaded.settings, Settings::default_for(Mode::dev));
  EXPECT_FALSE(fs::exists(tmp / "settings.json"));
}

// Damage covers more than broken syntax: an empty file, a root that is no object, an incomplete
// hotkey, values that validate refuses, invalid UTF-8 and a repeated key. The hotkey case shows
// that missing members are filled in only at the top level, not inside an object.
TEST(SettingsFileTest, DamagedFilesAreSetAsideWithTheDamagedMessage) {
  const char* damaged[] = {
      "",
      "{not json",
      "[]",
      R"({"hotkey": {"key_code": 49}})",
      R"({"max_results": 7})",
      R"({"last_update_check_ms": -5})",
      R"({"sounds": null})",
      "{\"terminal_app\": \"\xff\xfe\"}",
      R"({"max_results": 8, "max_results": 12})",
  };
  for (const char* text : damaged) {
    TempDir tmp;
    fs::path path = tmp / "settings.json";
    write_text(path, text);
    auto loaded = Settings::load(path, Mode::prod);
    EXPECT_EQ(loaded.message, kDamaged) << text;
    EXPECT_EQ(loaded.settings, Settings::default_for(Mode::prod));
    EXPECT_FALSE(fs::exists(path)) << text;
    auto copies = set_aside_copies(tmp);
    ASSERT_EQ(copies.size(), 1u) << text;
    // The copy must hold the same bytes, so that the user can still recover the content by hand.
    EXPECT_EQ(read_text(tmp / copies[0]), text);
  }
}

TEST(SettingsFileTest, AFileOverOneMebibyteIsSetAsideUnreadAsTooLarge) {
  const struct {
    std::size_t size;
    bool kept;
  } cases[] = {{1'048'576, true}, {1'048'577, false}};
  for (const auto& c : cases) {
    TempDir tmp;
    const fs::path path = tmp / "settings.json";
    std::string text = R"({"max_results": 12})";
    // Blanks after the object keep the JSON valid, so size alone separates the two cases:
    // 1,048,576 bytes are read, one more is not.
    text += std::string(c.size - text.size(), ' ');
    write_text(path, text);
    auto loaded = Settings::load(path, Mode::prod);
    if (c.kept) {
      EXPECT_FALSE(loaded.message) << c.size;
      EXPECT_EQ(loaded.settings.max_results, 12u);
      EXPECT_TRUE(fs::exists(path));
    } else {
      EXPECT_EQ(loaded.message, "设置文件超过 1 MiB，已恢复默认设置，原文件已保留") << c.size;
      EXPECT_EQ(loaded.settings, Settings::default_for(Mode::prod));
      EXPECT_FALSE(fs::exists(path));
      const auto copies = set_aside_copies(tmp);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(fs::file_size(tmp / copies[0]), c.size);
    }
  }
}

// Size of the record written without indentation. The ordered parse keeps the keys in place, and
// the 1 is the final line feed.
std::size_t compact_size(const Settings& s) { return nlohmann::ordered_json::parse(s.file_text()).dump().size() + 1; }

// The limit applies to the text that is written. One byte too many when indented switches to the
// compact form, and only a record whose compact form is too long is refused.
TEST(SettingsFileTest, ASaveIndentsUpToOneMebibyteThenWritesCompactlyThenRefuses) {
  enum class Written { indented, compact, refused };
  const struct {
    std::size_t indented_size;  // of the record's indented text; 0: sized by its compact text instead
    std::size_t compact_size;
    Written written;
  } cases[] = {{1'048'576, 0, Written::indented},
               {1'048'577, 0, Written::compact},
               {0, 1'048'576, Written::compact},
               {0, 1'048'577, Written::refused}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.indented_size) + " / " + std::to_string(c.compact_size));
    TempDir tmp;
    const fs::path path = tmp / "settings.json";
    ASSERT_TRUE(Settings::default_for(Mode::prod).save(path));
    const std::string before = read_text(path);
    Settings s = Settings::default_for(Mode::prod);
    if (c.indented_size > 0) {
      // Each added "x" costs one byte in either form, so the padding reaches the wanted size
      // exactly.
      s.terminal_app += std::string(c.indented_size - s.file_text().size(), 'x');
      ASSERT_EQ(s.file_text().size(), c.indented_size);
    } else {
      s.terminal_app += std::string(c.compact_size - compact_size(s), 'x');
      ASSERT_EQ(compact_size(s), c.compact_size);
    }
    auto result = s.save(path);
    if (c.written == Written::refused) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, ErrorCode::invalid_argument);
      EXPECT_EQ(result.error().message, "设置内容超过 1 MiB，无法保存");
      // The refused save must not have touched the file written at the start of the case.
      EXPECT_EQ(read_text(path), before);
      continue;
    }
    ASSERT_TRUE(result) << result.error().message;
    const std::string text = read_text(path);
    EXPECT_EQ(text.size(), c.written == Written::indented ? s.file_text().size() : compact_size(s));
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(Settings::load(path, Mode::prod).settings, s);
  }
}

TEST(SettingsFileTest, AFileNearTheCapLoadsAndCanBeChangedAndSavedAgain) {
  TempDir tmp;
  const fs::path path = tmp / "settings.json";
  // In the count below, n ids add 4n - 1 bytes, since the last has no comma; hence the + 1. If the
  // empty record took 500 bytes, 1,048,077 / 4 gives 262,019 ids, which add 1,048,075 bytes and
  // make a file of 1,048,575.
  Settings many = Settings::default_for(Mode::prod);
  // A one-digit id costs 4 bytes written compactly ("7",) and 9 indented.
  const std::size_t ids = (1'048'576 - compact_size(many) + 1) / 4;
  for (std::size_t i = 0; i < ids; ++i) many.disabled_system_items.push_back(std::to_string(i % 10));
  write_text(path, nlohmann::ordered_json::parse(many.file_text()).dump() + "\n");
  // Rounding down to whole ids leaves at most 3 bytes unused, which gives this lower bound.
  ASSERT_GE(fs::file_size(path), 1'048'573u);
  ASSERT_LE(fs::file_size(path), 1'048'576u);
  // Indented, the record is about twice the limit, so the save below can only succeed in compact
  // form.
  ASSERT_GT(many.file_text().size(), 2'000'000u);

  auto loaded = Settings::load(path, Mode::prod);
  ASSERT_FALSE(loaded.message);
  ASSERT_EQ(loaded.settings, many);
  // "true" is no longer than "false", so this change cannot push a file at the limit over it.
  loaded.settings.sounds = true;
  auto saved = loaded.settings.save(path);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(Settings::load(path, Mode::prod).settings, loaded.settings);
}

TEST(SettingsFileTest, PositiveLastCheckTimeIsKept) {
  TempDir tmp;
  write_text(tmp / "settings.json", R"({"last_update_check_ms": 1700000000000})");
  auto loaded = Settings::load(tmp / "settings.json", Mode::prod);
  EXPECT_FALSE(loaded.message);
  EXPECT_EQ(loaded.settings.last_update_check_ms, 1700000000000);
}

// The loads follow each other closely, so each copy needs a name not yet taken. The contents are
// compared as a set because the order of the names says nothing about the order of the loads.
TEST(SettingsFileTest, AnEarlierSetAsideCopyIsNeverReplaced) {
  TempDir tmp;
  fs::path path = tmp / "settings.json";
  for (const char* text : {"first", "second", "third"}) {
    write_text(path, text);
    EXPECT_EQ(Settings::load(path, Mode::prod).message, kDamaged);
  }
  auto copies = set_aside_copies(tmp);
  ASSERT_EQ(copies.size(), 3u);
  std::set<std::string> contents;
  for (const auto& name : copies) contents.insert(read_text(tmp / name));
  EXPECT_EQ(contents, (std::set<std::string>{"first", "second", "third"}));
}

// A directory in place of the file makes reading fail. That says nothing about the content, so
// nothing is moved aside and the message speaks of this run only.
TEST(SettingsFileTest, UnreadableFileStaysInPlace) {
  TempDir tmp;
  fs::create_directory(tmp / "settings.json");
  auto loaded = Settings::load(tmp / "settings.json", Mode::prod);
  EXPECT_EQ(loaded.message, "读取设置文件失败，本次使用默认设置");
  EXPECT_TRUE(fs::is_directory(tmp / "settings.json"));
  EXPECT_TRUE(set_aside_copies(tmp).empty());
}

// Covers both ways to fail: a record that breaks a rule is refused with the message of validate,
// and a write error is reported as an I/O error. The old text survives both.
TEST(SettingsFileTest, FailedSaveKeepsTheOldFile) {
  TempDir tmp;
  fs::path path = tmp / "settings.json";
  Settings s = Settings::default_for(Mode::prod);
  ASSERT_TRUE(s.save(path));
  std::string before = read_text(path);
  Settings bad = s;
  bad.max_results = 9;
  auto refused = bad.save(path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "结果数量只能是 5、8、12、20、30 或 50");
  EXPECT_EQ(read_text(path), before);

  // Root is not held back by permission bits, so the write would succeed and the check would fail.
  if (::geteuid() != 0) {
    fs::permissions(tmp.path(), fs::perms::owner_read | fs::perms::owner_exec);
    Settings other = s;
    other.sounds = true;
    auto io = other.save(path);
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // directory read-only.
    fs::permissions(tmp.path(), fs::perms::owner_all);
    ASSERT_FALSE(io);
    EXPECT_EQ(io.error(), CoreError::from_io());
    EXPECT_EQ(read_text(path), before);
  }
}

}  // namespace
}  // namespace quorvel_mac_core::settings
