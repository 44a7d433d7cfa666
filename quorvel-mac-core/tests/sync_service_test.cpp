// The Mac-only binding carried in every synced record, and reading it back.

#include <gtest/gtest.h>

#include "sync/sync_service.hpp"
#include "sync/sync_status.hpp"

namespace quorvel_mac_core::sync_service {
namespace {

using command_type::Binding;
using command_type::BindingRole;
using nlohmann::json;

TEST(BindingFromExtraTest, Table) {
  struct Row {
    json mac;
    std::optional<Binding> expected;
  };
  // Surrounding spaces are trimmed from the bundle id and unknown keys are ignored. A blank id, an
  // unknown or absent role, or a value that is not an object gives no binding.
  const std::vector<Row> rows = {
      {json{{"role", "app"}, {"bundleId", "  com.example.B  "}}, Binding{BindingRole::app, "com.example.B"}},
      {json{{"role", "open_with"}, {"bundleId", "b"}, {"x", 1}}, Binding{BindingRole::open_with, "b"}},
      {json{{"role", "app"}, {"bundleId", "   "}}, std::nullopt},
      {json{{"role", "boss"}, {"bundleId", "b"}}, std::nullopt},
      {json{{"bundleId", "b"}}, std::nullopt},
      {json("com.example.B"), std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(binding_from_extra({{"mac", row.mac}}), row.expected) << row.mac.dump();
  }
  // Having no "mac" entry at all also means no binding, rather than an error.
  EXPECT_EQ(binding_from_extra({}), std::nullopt);
}

TEST(SyncedTextTest, AgeOfTheLastSync) {
  const std::int64_t now = 10'000'000'000;
  // 59,999 ms is one short of a full minute, so it still reads as just now; 120,000 / 60,000 gives
  // 2 minutes.
  EXPECT_EQ(sync_status::synced_text(now - 59'999, now), "已同步 · 刚刚");
  EXPECT_EQ(sync_status::synced_text(now - 120'000, now), "已同步 · 2 分钟前");
  EXPECT_EQ(sync_status::synced_text(now - 3'600'000, now), "已同步 · 1 小时前");
  EXPECT_EQ(sync_status::synced_text(now - 3 * 86'400'000LL, now), "已同步 · 3 天前");
}

TEST(SyncedTextTest, StoredMillisecondsAreSignedDecimals) {
  EXPECT_EQ(sync_status::parse_ms("+12"), std::optional<std::int64_t>(12));
  EXPECT_EQ(sync_status::parse_ms("-5"), std::optional<std::int64_t>(-5));
  // Parsing must consume the whole text: one sign at most, then at least one digit, with no
  // spaces. The twenty-digit value exceeds the signed 64-bit maximum, 9,223,372,036,854,775,807,
  // and is refused rather than clamped.
  for (const char* bad : {"", "+", "-", "+-5", "1.5", "12a", "99999999999999999999", " 1"}) {
    EXPECT_EQ(sync_status::parse_ms(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace quorvel_mac_core::sync_service
