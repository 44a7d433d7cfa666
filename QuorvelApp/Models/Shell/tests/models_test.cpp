// The shared records' JSON rules: required and optional keys, strict types, enumerations, equality.
#include <cmath>

#include <gtest/gtest.h>

#include "quorvel_app/shell/engine_event.hpp"
#include "quorvel_app/shell/engine_info.hpp"
#include "quorvel_app/shell/item.hpp"
#include "quorvel_app/shell/json_rules.hpp"
#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app {
namespace {

using nlohmann::json;

// Decodes hand-built JSON into the shared records and checks what is accepted, what is refused and
// what is written back. Tests start from a valid object and change one thing, so a refusal can be
// traced to that key. Tables of named cases cover the variations, and the name or the JSON is
// printed when one fails. Items are decoded from text by decodeItems, the other records from
// parsed JSON by json_rules::decode.
json item(json overrides = json::object()) {
  json base = {{"key", "app:com.apple.Music"},          {"kind", "app"},         {"title", "音乐"},
               {"subtitle", "/Applications/Music.app"}, {"accepts_args", false}, {"score", 900}};
  // Overrides replace or add top-level keys and cannot remove one. An override of null leaves the
  // key in place with a null value, so a test for a missing key has to erase it.
  base.update(overrides);
  return base;
}

TEST(ItemDecoding, ReadsEveryField) {
  auto items = decodeItems(
      json::array({item({{"alias", "yy"}, {"icon_path", "/i"}, {"command_type", "app"}, {"dangerous", true}})}).dump());
  // The ASSERT ends the test here on a failed decode, before the result is dereferenced below.
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  const Item& first = items->front();
  EXPECT_EQ(first.key, "app:com.apple.Music");
  EXPECT_EQ(first.kind, ItemKind::app);
  EXPECT_EQ(first.alias, "yy");
  EXPECT_EQ(first.iconPath, "/i");
  EXPECT_EQ(first.commandType, "app");
  EXPECT_TRUE(first.dangerous);
  EXPECT_EQ(first.score, 900);
}

TEST(ItemDecoding, Rules) {
  struct Case {
    const char* name;
    json element;
    bool decodes;
    bool dangerous;
  };
  // Erasing gives a truly absent key, which the null overrides in the table do not.
  json withoutScore = item();
  withoutScore.erase("score");
  json withoutArgs = item();
  withoutArgs.erase("accepts_args");
  // Optional keys may be absent or null, and an absent or null flag reads as false. Required keys
  // must be present with the exact type: neither the text "9" nor the fraction 1.5 is turned into
  // an integer score. Unknown keys are ignored, so an engine that sends more still decodes.
  const Case cases[] = {
      {"dangerous absent", item(), true, false},
      {"dangerous null", item({{"dangerous", nullptr}}), true, false},
      {"alias null", item({{"alias", nullptr}}), true, false},
      {"unknown kind", item({{"kind", "folder"}}), false, false},
      {"kind in capitals", item({{"kind", "App"}}), false, false},
      {"no score", withoutScore, false, false},
      {"no accepts_args", withoutArgs, false, false},
      {"score as text", item({{"score", "9"}}), false, false},
      {"fractional score", item({{"score", 1.5}}), false, false},
      {"extra keys", item({{"future", 1}}), true, false},
  };
  for (const auto& c : cases) {
    // One bad item empties the whole list.
    auto items = decodeItems(json::array({item(), c.element}).dump());
    EXPECT_EQ(items.has_value(), c.decodes) << c.name;
    if (items) {
      EXPECT_EQ(items->at(1).dangerous, c.dangerous) << c.name;
    } else {
      EXPECT_EQ(items.error().message, "返回数据格式不正确") << c.name;
    }
  }
  // Valid JSON that is not an array and text that is cut off both come back as an error value.
  EXPECT_FALSE(decodeItems("{}"));
  EXPECT_FALSE(decodeItems("[1"));
}

TEST(ItemKinds, RawStrings) {
  // Each name is checked in both directions, so parsing and printing cannot drift apart for these
  // kinds.
  for (auto [raw, kind] : {std::pair{"command", ItemKind::command},
                           {"app", ItemKind::app},
                           {"system", ItemKind::system},
                           {"shortcut", ItemKind::shortcut},
                           {"create", ItemKind::create},
                           {"path", ItemKind::path}}) {
    EXPECT_EQ(itemKindFromRaw(raw), kind);
    EXPECT_EQ(rawValue(kind), raw);
  }
  // Matching is by exact case: "path" is a kind, "Path" is none.
  EXPECT_EQ(itemKindFromRaw("Path"), std::nullopt);
}

// Holds the seventeen keys that are written even when no optional value is set, and none of the
// four optional ones. Lists are spelled with json::array because a plain braced list may be read
// as an object or a null.
json settingsJson() {
  return {{"version", 1},
          {"hotkey", {{"key_code", 49}, {"modifiers", 2048}}},
          {"launch_at_login", false},
          {"show_menu_bar_icon", true},
          {"switch_to_ascii_input", true},
          {"clear_on_hide", false},
          {"window_position", "pointer_screen"},
          {"max_results", 8},
          {"appearance", "system"},
          {"show_action_hint", true},
          {"sounds", true},
          {"extra_scan_roots", json::array({"/opt/apps"})},
          {"disabled_builtin_roots", json::array()},
          {"enabled_dangerous_system_items", json::array()},
          {"disabled_system_items", json::array({"sleep"})},
          {"terminal_app", "Terminal"},
          {"onboarding_done", false}};
}

TEST(SettingsDecoding, OptionalKeysStayAbsentAndEncodingWritesSeventeenKeys) {
  auto settings = json_rules::decode<Settings>(settingsJson());
  ASSERT_TRUE(settings);
  // An absent optional key must stay distinguishable from a stored false or zero, so it decodes to
  // no value, not to a default.
  EXPECT_EQ(settings->rememberedOrigin, std::nullopt);
  EXPECT_EQ(settings->accountEntryHidden, std::nullopt);
  EXPECT_EQ(settings->autoCheckUpdates, std::nullopt);
  EXPECT_EQ(settings->lastUpdateCheckMs, std::nullopt);
  EXPECT_EQ(settings->hotkey, (HotkeySpec{49, 2048}));
  EXPECT_EQ(settings->extraScanRoots, std::vector<std::string>{"/opt/apps"});
  // Absent values are left out of the output altogether. Writing them as null would raise the
  // count from 17 to 21.
  EXPECT_EQ(settings->toJson().size(), 17u);
  EXPECT_EQ(settings->toJson(), settingsJson());
}

TEST(SettingsDecoding, RoundTripsEveryField) {
  json full = settingsJson();
  // The y value is a JSON integer although the field takes fractions, so whole numbers are
  // accepted there.
  full["remembered_origin"] = {{"x", 10.5}, {"y", -3}};
  full["account_entry_hidden"] = true;
  full["auto_check_updates"] = false;
  // This value is beyond the 32-bit range, so it also shows that the field keeps 64 bits.
  full["last_update_check_ms"] = 1700000000000LL;
  full["window_position"] = "remember";
  full["appearance"] = "dark";
  auto settings = json_rules::decode<Settings>(full);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->windowPosition, WindowPosition::remember);
  EXPECT_EQ(settings->appearance, Appearance::dark);
  EXPECT_EQ(settings->rememberedOrigin, (Origin{10.5, -3}));
  // The comparison is by value: nlohmann json treats -3 and -3.0 as equal, so y may be written
  // back in either form.
  EXPECT_EQ(settings->toJson(), full);
  // The seventeen standing keys plus the four optional ones set above make 21.
  EXPECT_EQ(settings->toJson().size(), 21u);
}

TEST(SettingsDecoding, Failures) {
  struct Case {
    const char* name;
    const char* key;
    json value;  // null: remove the key
  };
  // Failures inside a nested value refuse the whole record: a hotkey lacking one half, an origin
  // lacking y, or a list with an element of the wrong type. The origin is optional as a whole, yet
  // once present it must be complete.
  const Case cases[] = {
      {"unknown window position", "window_position", "cursor"},
      {"unknown appearance", "appearance", "Dark"},
      {"missing hotkey", "hotkey", nullptr},
      {"hotkey without modifiers", "hotkey", {{"key_code", 49}}},
      {"missing terminal", "terminal_app", nullptr},
      {"list of numbers", "extra_scan_roots", json::array({1})},
      {"bool as number", "sounds", 1},
      {"origin without y", "remembered_origin", {{"x", 1}}},
  };
  for (const auto& c : cases) {
    // Each case breaks a fresh copy, so no damage carries over from the case before.
    json broken = settingsJson();
    if (c.value.is_null()) {
      broken.erase(c.key);
    } else {
      broken[c.key] = c.value;
    }
    EXPECT_FALSE(json_rules::decode<Settings>(broken)) << c.name;
  }
}

TEST(SettingsEquality, OptionalAbsentDiffersFromZeroAndNaNNeverEquals) {
  auto a = *json_rules::decode<Settings>(settingsJson());
  auto b = a;
  EXPECT_EQ(a, b);
  // Zero is a stored value here and does not count as absent.
  b.lastUpdateCheckMs = 0;
  EXPECT_NE(a, b);
  b = a;
  b.disabledSystemItems.push_back("x");
  EXPECT_NE(a, b);
  // NaN is unequal to itself, so even the exact copy made next compares as different. Code that
  // looks for changes by comparing settings would see one every time while an origin holds NaN.
  a.rememberedOrigin = Origin{std::nan(""), 0};
  b = a;
  EXPECT_NE(a, b);
}

TEST(EngineEventDecoding, Cases) {
  struct Case {
    json event;
    std::optional<EngineEvent> expected;  // nothing: does not decode
  };
  json status = {{"type", "sync_status"}, {"enabled", true},  {"running", false}, {"ok", true},
                 {"paused", false},       {"text", "已同步"}, {"tone", "success"}};
  json statusWithout = status;
  statusWithout.erase("text");
  // The values are given by position and follow the field order of SyncStatus. The four flags have
  // the same type, so swapping two of them there would still compile and change the meaning here.
  SyncStatus expectedStatus{true, false, true, false, std::nullopt, "已同步", "success", std::nullopt};
  // A known type needs all its required keys, and extra keys are ignored. A type string that is
  // not known, which includes "Warning" with a capital, still decodes, as UnknownEvent. Only a
  // missing type or one that is not a string fails as a whole.
  const Case cases[] = {
      {{{"type", "catalog_changed"}, {"apps", 3}, {"added", 1}, {"removed", 0}, {"extra", true}},
       EngineEvent{CatalogChanged{3, 1, 0}}},
      {{{"type", "catalog_changed"}, {"apps", 3}, {"added", 1}}, std::nullopt},
      {{{"type", "warning"}, {"message", "m"}}, EngineEvent{EngineWarning{"m"}}},
      {{{"type", "warning"}}, std::nullopt},
      {status, EngineEvent{expectedStatus}},
      {statusWithout, std::nullopt},
      {{{"type", "commands_changed"}, {"x", 1}}, EngineEvent{CommandsChanged{}}},
      {{{"type", "settings_changed"}}, EngineEvent{SettingsChanged{}}},
      {{{"type", "account_changed"}}, EngineEvent{AccountChanged{}}},
      {{{"type", "Warning"}}, EngineEvent{UnknownEvent{}}},
      {{{"no_type", 1}}, std::nullopt},
      {{{"type", 5}}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto decoded = json_rules::decode<EngineEvent>(c.event);
    if (c.expected) {
      // This must be an ASSERT, since the next line dereferences the result.
      ASSERT_TRUE(decoded) << c.event.dump();
      EXPECT_EQ(*decoded, *c.expected) << c.event.dump();
    } else {
      EXPECT_FALSE(decoded) << c.event.dump();
    }
  }
}

TEST(EngineInfoDecoding, OptionalSyncKeys) {
  json info = {{"version", "0.4.0"}, {"mode", "dev"}, {"data_dir", "/d"},
               {"apps", 12},         {"commands", 3}, {"commands_status", "needs_recovery"}};
  auto decoded = json_rules::decode<EngineInfo>(info);
  ASSERT_TRUE(decoded);
  // Without the sync and scan keys the record still decodes, and the fields stay empty.
  EXPECT_EQ(decoded->syncAvailable, std::nullopt);
  EXPECT_EQ(decoded->syncEnabled, std::nullopt);
  EXPECT_EQ(decoded->lastScanMs, std::nullopt);
  // The answer comes from the commands_status text "needs_recovery" given above.
  EXPECT_TRUE(decoded->needsRecovery());
  info.erase("data_dir");
  EXPECT_FALSE(json_rules::decode<EngineInfo>(info));
}

TEST(CatalogStatusDecoding, RootsAreRequiredInFull) {
  // The extra pair of braces makes roots an array with a single object in it.
  json status = {{"apps", 2},
                 {"roots", {{{"path", "/Applications"}, {"exists", true}, {"builtin", true}, {"enabled", true}}}},
                 {"scanning", false}};
  auto decoded = json_rules::decode<CatalogStatus>(status);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->roots.at(0), (RootStatus{"/Applications", true, true, true}));
  // One root that lacks one flag is enough to refuse the whole status.
  status["roots"][0].erase("enabled");
  EXPECT_FALSE(json_rules::decode<CatalogStatus>(status));
}

TEST(JsonRules, IntegersMustFitSigned64Bits) {
  // The first number is 2^64 - 1, which the parser holds as unsigned. Cast to a signed 64-bit
  // integer it would silently become -1, so it is refused. The second is 2^63 - 1, the largest
  // value that fits.
  EXPECT_FALSE(json_rules::decode<HotkeySpec>(json::parse(R"({"key_code":18446744073709551615,"modifiers":0})")));
  EXPECT_TRUE(json_rules::decode<HotkeySpec>(json::parse(R"({"key_code":9223372036854775807,"modifiers":0})")));
}

}  // namespace
}  // namespace quorvel_app
