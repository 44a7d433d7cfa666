// The time of the last update check only moves forward through "settings.set": a window holding an older copy
// of the settings cannot restart the daily check.

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class SettingsUpdateCheckTest : public EngineTest {};

TEST_F(SettingsUpdateCheckTest, TheLaterTimeIsKept) {
  open();
  Json base = ok("settings.get");
  base.erase("last_update_check_ms");
  struct Step {
    std::optional<std::int64_t> sent;
    std::int64_t kept;
  };
  const std::vector<Step> steps = {{2000, 2000}, {1000, 2000}, {std::nullopt, 2000}, {3000, 3000}};
  for (const auto& step : steps) {
    Json next = base;
    if (step.sent) next["last_update_check_ms"] = *step.sent;
    EXPECT_EQ(ok("settings.set", {{"settings", next}})["last_update_check_ms"], step.kept);
    EXPECT_EQ(ok("settings.get")["last_update_check_ms"], step.kept);
  }
  reopen();
  EXPECT_EQ(ok("settings.get")["last_update_check_ms"], 3000);
}

}  // namespace
}  // namespace quorvel_test
