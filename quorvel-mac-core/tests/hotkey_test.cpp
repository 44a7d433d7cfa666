/*
 * Compares a wanted hotkey with the shortcuts that Spotlight and Alfred hold. Each test has its
 * own temporary home; `write_prefs` puts a symbolic-hotkey plist there, built from `entry` and
 * `ints`, and `spotlight_hotkeys` or `known_conflicts` reads it back. The plist carries Cocoa
 * modifier flags while the specs use Carbon ones, so Command goes in as 0x100000 and comes out as
 * 256. Alfred's shortcut is handed in as the last argument.
 */
#include <gtest/gtest.h>

#include <plist/plist.h>

#include "engine/hotkey.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::hotkey {
namespace {

namespace fs = std::filesystem;
using settings::HotkeySpec;
using testing::TempDir;

constexpr std::uint64_t kCocoaCommand = 0x100000;
constexpr std::uint64_t kCocoaOption = 0x80000;

// One symbolic-hotkey entry as XML; `params` is the inner XML of the parameters array.
std::string entry(const char* id, bool enabled, const std::string& params) {
  return std::string("<key>") + id + "</key><dict><key>enabled</key>" + (enabled ? "<true/>" : "<false/>") +
         "<key>value</key><dict><key>parameters</key><array>" + params + "</array></dict></dict>";
}

// The order counts: the key code is read from the second place and the flags from the third. The
// first number does not decide a match, as other cases put 0 there.
std::string ints(std::uint64_t key, std::uint64_t flags) {
  return "<integer>32</integer><integer>" + std::to_string(key) + "</integer><integer>" + std::to_string(flags) +
         "</integer>";
}

void write_prefs(const fs::path& home, const std::string& entries, bool binary = false) {
  fs::create_directories(home / "Library/Preferences");
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>AppleSymbolicHotKeys</key><dict>" +
      entries + "</dict></dict></plist>";
  std::string bytes = xml;
  // The binary form is made from the same XML by libplist, so both encodings hold equal data.
  // `bytes` takes its own copy before the buffer is freed.
  if (binary) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    char* bin = nullptr;
    std::uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    bytes.assign(bin, len);
    free(bin);
    plist_free(root);
  }
  testing::write_text(home / "Library/Preferences/com.apple.symbolichotkeys.plist", bytes);
}

TEST(HotkeyConflictTest, SpotlightShortcutMatchesWholeMaskOnly) {
  TempDir home;
  write_prefs(home.path(), entry("64", true, ints(49, kCocoaCommand)), true);
  EXPECT_EQ(known_conflicts({49, 256}, home.path(), std::nullopt),
            (std::vector<Conflict>{{"Spotlight", "Spotlight 当前使用 ⌘Space 唤出"}}));
  EXPECT_TRUE(known_conflicts({49, 2048}, home.path(), std::nullopt).empty());
  // The extra bit makes the mask 257, which no longer equals 256: the asked mask is compared
  // whole, with no bit ignored.
  EXPECT_TRUE(known_conflicts({49, 256 | 0x1}, home.path(), std::nullopt).empty());
}

TEST(HotkeyConflictTest, DisabledEntriesAreSkippedAndSpotlightCountsOnce) {
  TempDir home;
  write_prefs(home.path(), entry("64", false, ints(49, kCocoaCommand)) + entry("65", true, ints(49, kCocoaCommand)));
  EXPECT_EQ(spotlight_hotkeys(home.path()), (std::vector<HotkeySpec>{{49, 256}}));
  EXPECT_EQ(known_conflicts({49, 256}, home.path(), std::nullopt).size(), 1u);
  // Both entries now give the same shortcut, yet the user is to see one Spotlight conflict, not
  // two.
  write_prefs(home.path(), entry("64", true, ints(49, kCocoaCommand)) + entry("65", true, ints(49, kCocoaCommand)));
  EXPECT_EQ(known_conflicts({49, 256}, home.path(), std::nullopt).size(), 1u);
}

TEST(HotkeyConflictTest, ParameterNumbersFollowTheirKinds) {
  TempDir home;
  struct Case {
    std::string params;
    std::vector<HotkeySpec> expected;
  } cases[] = {
      {"<integer>0</integer><real>49.0</real><real>524288.7</real>", {{49, 0x800}}},
      {"<integer>0</integer><string>49</string><integer>0</integer>", {}},
      {"<integer>0</integer><integer>65536</integer><integer>0</integer>", {}},
      {"<integer>0</integer><integer>49</integer>", {}},
      {"<integer>0</integer><integer>49</integer><integer>-1</integer>", {{49, 0}}},
      {"<integer>0</integer><real>-3</real><true/>", {}},
      {ints(12, kCocoaCommand | kCocoaOption | 0x20000 | 0x40000 | 0x1), {{12, 0x1B00}}},
  };
  for (const auto& c : cases) {
    write_prefs(home.path(), entry("64", true, c.params));
    EXPECT_EQ(spotlight_hotkeys(home.path()), c.expected) << c.params;
  }
}

TEST(HotkeyConflictTest, MissingOrBrokenPreferencesMeanNoConflict) {
  TempDir home;
  EXPECT_TRUE(known_conflicts({49, 256}, home.path(), std::nullopt).empty());
  fs::create_directories(home / "Library/Preferences");
  testing::write_text(home / "Library/Preferences/com.apple.symbolichotkeys.plist", "garbage");
  EXPECT_TRUE(spotlight_hotkeys(home.path()).empty());
}

TEST(HotkeyConflictTest, AlfredConflictComesAfterSpotlight) {
  TempDir home;
  // With no preferences file, Alfred's shortcut alone can conflict.
  EXPECT_EQ(known_conflicts({49, 2048}, home.path(), HotkeySpec{49, 2048}),
            (std::vector<Conflict>{{"Alfred", "Alfred 当前使用 ⌥Space 唤出"}}));
  write_prefs(home.path(), entry("64", true, ints(49, kCocoaOption)));
  auto both = known_conflicts({49, 2048}, home.path(), HotkeySpec{49, 2048});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].owner, "Spotlight");
  EXPECT_EQ(both[1].owner, "Alfred");
  EXPECT_EQ(both[0].to_json().dump(), R"({"detail":"Spotlight 当前使用 ⌥Space 唤出","owner":"Spotlight"})");
}

}  // namespace
}  // namespace quorvel_mac_core::hotkey
