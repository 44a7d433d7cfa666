/*
 * Pins the JSON form of the account records: each case pairs a converted record with the exact
 * object expected. The state and status objects are built first, since several cases nest them
 * inside larger records. Comparing whole objects makes a missing, extra or renamed key fail, which
 * checks on single keys would not catch.
 */
#include <gtest/gtest.h>

#include "account/account_api.hpp"
#include "account/account_records.hpp"

namespace account = quorvel_mac_core::account;
using nlohmann::json;
using quorvel_mac_core::account_api::to_value;

// An absent optional has to appear as a key holding null; leaving the key out fails, because the
// two objects then differ.
TEST(AccountRecords, EveryKeyIsWrittenAndAbsentValuesAreNull) {
  // Only page, entry and default_device_name are set, so the rest of the expected object pins the
  // defaults: false flags, an empty email and 0 local commands.
  account::AccountState state;
  state.page = "login";
  state.entry = {"未登录 · 仅本机", "neutral", ""};
  state.default_device_name = "我的 Mac";
  // Nested braces become an object when each element is a pair starting with a string, as here;
  // otherwise they become an array.
  const json state_json = {{"available", false},
                           {"page", "login"},
                           {"choose_restore", false},
                           {"logged_in", false},
                           {"email", ""},
                           {"unlocked", false},
                           {"has_key_envelope", false},
                           {"sync_enabled", false},
                           {"bound", false},
                           {"entry", {{"text", "未登录 · 仅本机"}, {"tone", "neutral"}, {"email", ""}}},
                           {"local_commands", 0},
                           {"default_device_name", "我的 Mac"}};
  // Reused below as the "status" member of the Overview case, so a change to the status form shows
  // up in both places.
  const json status_json = {{"enabled", false}, {"running", false}, {"ok", false},       {"paused", false},
                            {"error", nullptr}, {"text", ""},       {"tone", "neutral"}, {"last_sync_ms", nullptr}};
  account::SyncStatus status;
  // Has to be set before the case list is built, because the conversions run while that list is
  // being initialised.
  status.tone = "neutral";

  // Optionals are tried both ways where it matters: a version's record_count is 4 and then null,
  // and join_error is a text and then null. A count of 0, as in the History snapshot, must stay 0
  // and not turn into null. Rows are built by position, so a field inserted in the middle of a
  // record shifts the values here.
  const std::vector<std::pair<json, json>> cases = {
      {to_value(state), state_json},
      {account::status_json(status), status_json},
      {to_value(account::CodeSent{60}), {{"resend_seconds", 60}}},
      {to_value(account::PasswordCheck{"", "neutral", std::nullopt}),
       {{"strength_text", ""}, {"strength_tone", "neutral"}, {"problem", nullptr}}},
      {to_value(account::RecoveryKeyInfo{"A-B", {1, 3, 6, 8}, "第 1、3、6、8 组"}),
       {{"recovery_key", "A-B"}, {"groups", {1, 3, 6, 8}}, {"groups_label", "第 1、3、6、8 组"}}},
      {to_value(account::Confirmed{true}), {{"ok", true}}},
      {to_value(account::Overview{"a@b.c", status, 3}),
       {{"email", "a@b.c"}, {"status", status_json}, {"command_count", 3}}},
      {to_value(account::DeviceList{{account::DeviceRow{"d1", std::nullopt, "PC", "windows", "Windows", false, true,
                                                        "还没有同步", "2026-03-05", 2, "移除「PC」？", "m"}}}),
       {{"devices",
         {{{"device_id", "d1"},
           {"space_id", nullptr},
           {"name", "PC"},
           {"platform", "windows"},
           {"platform_text", "Windows"},
           {"current", false},
           {"removed", true},
           {"last_sync_text", "还没有同步"},
           {"created_text", "2026-03-05"},
           {"record_count", 2},
           {"remove_title", "移除「PC」？"},
           {"remove_message", "m"}}}}}},
      {to_value(account::Sources{true, {account::SourceRow{0, "d", "Mac", "macos", "macOS", true, true, "x", 4, ""}}}),
       {{"enabled", true},
        {"sources",
         {{{"index", 0},
           {"device_id", "d"},
           {"name", "Mac"},
           {"platform", "macos"},
           {"platform_text", "macOS"},
           {"same_platform", true},
           {"current", true},
           {"last_sync_text", "x"},
           {"record_count", 4},
           {"note", ""}}}}}},
      {to_value(account::Versions{{{0, "最新状态", 4}, {1, "3 月 5 日", std::nullopt}}}),
       {{"versions",
         {{{"index", 0}, {"label", "最新状态"}, {"record_count", 4}},
          {{"index", 1}, {"label", "3 月 5 日"}, {"record_count", nullptr}}}}}},
      {to_value(account::RestoreOptions{true, true, false, true, false}),
       {{"ask_device", true},
        {"takeover_allowed", true},
        {"takeover_default", false},
        {"replace_allowed", true},
        {"replace_default", false}}},
      {to_value(account::History{{{1, "PC", "Windows", false, {{2, "3 月 1 日", 0}}}}}),
       {{"groups",
         {{{"source_index", 1},
           {"name", "PC"},
           {"platform_text", "Windows"},
           {"current", false},
           {"snapshots", {{{"version_index", 2}, {"day_text", "3 月 1 日"}, {"record_count", 0}}}}}}}}},
      {to_value(account::RestoreStarted{7, "s", 2}), {{"session", 7}, {"summary", "s"}, {"undecodable", 2}}},
      {to_value(account::CloudJoined{false, state, "x"}),
       {{"joined", false}, {"state", state_json}, {"join_error", "x"}}},
      {to_value(account::CloudJoined{true, state, std::nullopt}),
       {{"joined", true}, {"state", state_json}, {"join_error", nullptr}}},
  };
  // EXPECT rather than ASSERT lets the remaining records be compared after a mismatch; the dump
  // shows which record differed.
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want) << got.dump();
}
