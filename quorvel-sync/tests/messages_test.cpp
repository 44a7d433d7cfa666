/*
 * Checks how the IPC message structs become JSON and are read back. What write() returns is
 * compared as exact text, what read() accepts or refuses is listed in a table, and the round trips
 * join the two. The table holds one function pointer per case, so a single test body serves
 * messages of different types. Absent optionals are written as null in some messages and left out
 * in others, and reading has separate rules for a missing field and a null one.
 */
#include "quorvel_sync/ipc/messages.hpp"

#include <gtest/gtest.h>

#include "quorvel_core/strict_json.hpp"

namespace ipc = quorvel_sync::ipc;
using nlohmann::json;

namespace {

// Throws on text that is not JSON, so a mistyped case shows up as an exception and cannot pass for
// a refusal by read().
json parse(const char* text) { return json::parse(text); }

std::string dump(const json& value) { return quorvel_core::dump_json(value); }

TEST(MessageWrite, KeysAscendingAndAbsentOptionalsAsNull) {
  EXPECT_EQ(dump(ipc::StatusResult{}.write()),
            R"({"deviceId":null,"email":null,"hasKeyEnvelope":false,"loggedIn":false,"unlocked":false})");
  // The values are matched to fields by position: true is the current flag and 0 the record count.
  // A field added in the middle of the struct would shift them.
  ipc::DeviceInfo device{"d", "n", "macos", "t", std::nullopt, std::nullopt, true, std::nullopt, 0};
  EXPECT_EQ(dump(device.write()),
            R"({"createdAt":"t","current":true,"id":"d","lastSyncAt":null,"name":"n","platform":"macos",)"
            R"("recordCount":0,"removedAt":null,"spaceId":null})");
  // A deletion still carries its body key, as null.
  EXPECT_EQ(dump(ipc::PushChange{"r", 2, true, std::nullopt}.write()),
            R"({"baseRev":2,"body":null,"deleted":true,"recordId":"r"})");
}

TEST(MessageWrite, LeftOutRatherThanNull) {
  EXPECT_EQ(dump(ipc::UpdateCheckArgs{"0.5.0", "stable", std::nullopt}.write()),
            R"({"channel":"stable","currentVersion":"0.5.0"})");
  EXPECT_EQ(dump(ipc::KeysUnlockArgs{std::nullopt, std::string("K")}.write()), R"({"recoveryKey":"K"})");
  // A false takeover is written out although reading treats a missing one as false; only absent
  // optionals are dropped.
  EXPECT_EQ(dump(ipc::DeviceAttachArgs{"d", "i", false}.write()),
            R"({"deviceId":"d","installId":"i","takeover":false})");
}

struct ReadCase {
  const char* name;
  // A plain function pointer hides the message type, which lets all the cases share one struct.
  bool (*reads)(const json&);
  const char* text;
  bool expected;
};

// Reduces the typed optional from T::read to a yes or no, giving each message type a function of
// the same signature for the table.
template <class T>
bool reads(const json& value) {
  return T::read(value).has_value();
}

class MessageRead : public testing::TestWithParam<ReadCase> {};

TEST_P(MessageRead, DecodesOrNot) {
  const auto& c = GetParam();
  EXPECT_EQ(c.reads(parse(c.text)), c.expected) << c.text;
}

// The limit is an unsigned 32-bit number: 4294967295 is its highest value and one more is refused.
// The rev is signed 64-bit, and 9223372036854775808 is 2^63, one above its range; it parses as an
// unsigned number, so reading has to check the range and not just the type. A takeover may be
// missing but not null, while a required field such as email or a snapshot's body may be neither.
// The array form gives the fields in order without their names.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageRead,
    testing::Values(
        ReadCase{"unknown_key_skipped", reads<ipc::AuthStartArgs>, R"({"email":"a","x":{"deep":[1]}})", true},
        ReadCase{"required_null", reads<ipc::AuthStartArgs>, R"({"email":null})", false},
        ReadCase{"not_object", reads<ipc::AuthStartArgs>, R"("a")", false},
        ReadCase{"array_form", reads<ipc::AuthVerifyArgs>, R"(["a","123456"])", true},
        ReadCase{"pull_without_limit", reads<ipc::RecordsPullArgs>, R"({"spaceId":"s","since":0})", false},
        ReadCase{"pull_limit_over_u32", reads<ipc::RecordsPullArgs>, R"({"spaceId":"s","since":0,"limit":4294967296})",
                 false},
        ReadCase{"pull_limit_max_u32", reads<ipc::RecordsPullArgs>, R"({"spaceId":"s","since":0,"limit":4294967295})",
                 true},
        ReadCase{"pull_negative_since", reads<ipc::RecordsPullArgs>, R"({"spaceId":"s","since":-1,"limit":1})", false},
        ReadCase{"attach_without_takeover", reads<ipc::DeviceAttachArgs>, R"({"deviceId":"d","installId":"i"})", true},
        ReadCase{"attach_takeover_null", reads<ipc::DeviceAttachArgs>,
                 R"({"deviceId":"d","installId":"i","takeover":null})", false},
        ReadCase{"unlock_empty", reads<ipc::KeysUnlockArgs>, "{}", true},
        ReadCase{"device_without_record_count", reads<ipc::DeviceListResult>,
                 R"({"devices":[{"id":"d","name":"n","platform":"p","createdAt":"t","current":false}]})", false},
        ReadCase{"outcome_fractional_rev", reads<ipc::PushOutcome>,
                 R"({"recordId":"r","ok":true,"rev":1.5,"conflict":false})", false},
        ReadCase{"outcome_rev_over_i64", reads<ipc::PushOutcome>,
                 R"({"recordId":"r","ok":true,"rev":9223372036854775808,"conflict":false})", false},
        ReadCase{"snapshot_body_required", reads<ipc::SnapshotRecord>, R"({"recordId":"r","rev":1,"body":null})",
                 false},
        ReadCase{"update_result_minimal", reads<ipc::UpdateCheckResult>,
                 R"({"status":"available","currentVersion":"a","latestVersion":"b","channel":"stable",)"
                 R"("notesSummary":"","notesUrl":"","downloadPage":"https://x","installCmd":"i"})",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageRead, DefaultsAndNegativeValues) {
  auto attach = ipc::DeviceAttachArgs::read(parse(R"({"deviceId":"d","installId":"i"})"));
  ASSERT_TRUE(attach.has_value());
  EXPECT_FALSE(attach->takeover);

  // The revision is signed, so -3 must come through unchanged and not be refused or wrapped.
  auto outcome =
      ipc::PushOutcome::read(parse(R"({"recordId":"r","ok":false,"rev":0,"conflict":true,"currentRev":-3})"));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->current_rev, -3);

  // Here mirrors is missing and reads as an empty list, and scoopCmd is null and reads as absent.
  // An optional text thus accepts the null that the takeover flag refuses.
  auto update = ipc::UpdateCheckResult::read(
      parse(R"({"status":"up_to_date","currentVersion":"a","latestVersion":"b","channel":"beta",)"
            R"("notesSummary":"","notesUrl":"","downloadPage":"d","installCmd":"i","scoopCmd":null})"));
  ASSERT_TRUE(update.has_value());
  EXPECT_TRUE(update->mirrors.empty());
  EXPECT_FALSE(update->scoop_cmd.has_value());
}

TEST(MessageRoundTrip, WrittenMessagesReadBackEqual) {
  // The first body is JSON carried as text, so its quotes have to survive being escaped and read
  // back. The comparison sets an optional against a plain value, which also fails if read()
  // refuses the message.
  ipc::RecordsPullResult pull{{{"r1", 4, false, std::string("{\"v\":1}")}, {"r2", 5, true, std::nullopt}}, 9, true};
  EXPECT_EQ(ipc::RecordsPullResult::read(pull.write()), pull);
  ipc::UpdateCheckResult update{"available",
                                "0.5.0-beta.1",
                                "0.5.0",
                                "stable",
                                "notes",
                                "",
                                "https://d",
                                "brew",
                                std::string("scoop"),
                                {{"cn", "asia", "https://m", 2}}};
  EXPECT_EQ(ipc::UpdateCheckResult::read(update.write()), update);
  // An error can travel inside a successful result, next to the key, and must come back whole.
  ipc::KeysInitResult init{"ABCD", ipc::ErrorBody::make("protocol", "无法保存同步密钥")};
  EXPECT_EQ(ipc::KeysInitResult::read(init.write()), init);
}

}  // namespace
