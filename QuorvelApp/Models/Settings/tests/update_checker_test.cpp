/*
 * Drives the update checker by hand, without threads, network or real time, and looks at the
 * state, requests and side effects it leaves. A check queues a task in `background`; running it
 * asks the scripted engine, which takes the next entry of `answers`, and queues the outcome in
 * `delivered`, where running it updates the state. `finishAll` runs both halves, so a test sees a
 * check in flight before that call and its outcome after it. An answer has to be queued before the
 * background task runs, not before `check` is called.
 */
#include "quorvel_app/settings/update_checker.hpp"

#include <gtest/gtest.h>

#include "quorvel_app/shell/testing/fake_clock.hpp"

namespace quorvel_app::settings {
namespace {

using update_state::Available;
using update_state::Checking;
using update_state::Failed;
using update_state::Idle;
using update_state::UpToDate;

// All but the status and install command is fixed; both links are https, so a refused link comes
// from a test's own change.
UpdateCheckResult result(std::string status, std::string installCmd = "brew upgrade quorvel") {
  UpdateCheckResult r;
  r.status = std::move(status);
  r.currentVersion = "0.4.0";
  r.latestVersion = "0.5.0";
  r.channel = "stable";
  r.notesSummary = "修复";
  r.notesUrl = "https://quorvel.app/notes";
  r.downloadPage = "https://quorvel.app/download";
  r.installCmd = std::move(installCmd);
  r.checkedAtMs = 1'700'000'000'000;
  return r;
}

// Runs the checker with hand-run background work and a fake clock; the engine answers in order.
class UpdateCheckerTest : public ::testing::Test {
 protected:
  UpdateCheckerTest() {
    UpdateCheckerHooks hooks;
    hooks.schedule = [this](std::function<void()> task) { background.push_back(std::move(task)); };
    hooks.deliver = [this](std::function<void()> task) { delivered.push_back(std::move(task)); };
    hooks.nowMs = [this] { return clock.wallMs(); };
    hooks.copyToClipboard = [this](const std::string& text) { clipboard.push_back(text); };
    hooks.openURL = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    hooks.scheduleClearCopied = [this](std::function<void()> task) {
      clock.after(std::chrono::milliseconds(2500), std::move(task));
    };
    hooks.logWarn = [this](const std::string& line) { warnings.push_back(line); };
    checker = UpdateChecker::create(
        [this](const nlohmann::json& params) {
          sent.push_back(params);
          // Calling `front` on an empty vector is undefined, so each check that runs needs its own
          // answer; two pending checks take theirs in the order they were made.
          auto answer = answers.front();
          answers.erase(answers.begin());
          return answer;
        },
        hooks);
  }

  void finishAll() {
    for (auto& task : background) task();
    background.clear();
    // Moved out first, so a task that delivers another appends to the emptied member, not to the
    // vector being walked; the new one waits for the next call.
    auto now = std::move(delivered);
    delivered.clear();
    for (auto& task : now) task();
  }

  Settings settingsWith(std::optional<bool> autoCheck, std::optional<std::int64_t> last) {
    Settings s;
    s.autoCheckUpdates = autoCheck;
    s.lastUpdateCheckMs = last;
    return s;
  }

  quorvel_app::testing::FakeClock clock;
  std::vector<std::function<void()>> background, delivered;
  std::vector<EngineResult<UpdateCheckResult>> answers;
  std::vector<nlohmann::json> sent;
  std::vector<std::string> clipboard, opened, warnings;
  // Declared last and so released first, while the clock and vectors its hooks reach through
  // `this` still exist.
  std::shared_ptr<UpdateChecker> checker;
};

TEST_F(UpdateCheckerTest, AManualCheckGoesThroughCheckingToTheResult) {
  answers.push_back(result("up_to_date"));
  checker->check(false);
  EXPECT_EQ(checker->state(), UpdateCheckState(Checking{}));
  finishAll();
  EXPECT_EQ(checker->state(), UpdateCheckState(UpToDate{"0.4.0", 1'700'000'000'000}));
  EXPECT_EQ(sent.at(0), nlohmann::json::object());
}

// The status is compared case-sensitively: "Available" ends as up to date, "available" as a new
// version.
TEST_F(UpdateCheckerTest, OnlyExactlyAvailableCountsAsANewVersion) {
  answers.push_back(result("Available"));
  answers.push_back(result("available"));
  checker->check(false);
  finishAll();
  EXPECT_TRUE(std::holds_alternative<UpToDate>(checker->state()));
  checker->check(false);
  finishAll();
  EXPECT_TRUE(std::holds_alternative<Available>(checker->state()));
}

TEST_F(UpdateCheckerTest, OnlyTheNewestOfTwoChecksIsApplied) {
  answers.push_back(result("available"));
  answers.push_back(result("up_to_date"));
  checker->check(false);
  checker->check(false);
  finishAll();
  EXPECT_TRUE(std::holds_alternative<UpToDate>(checker->state()));
}

TEST_F(UpdateCheckerTest, FailuresOfManualChecks) {
  struct Case {
    EngineError error;
    std::string shown;
  };
  // The first error's own message reaches the user; an empty message and a malformed reply both
  // end in the general sentence, without the technical detail.
  const Case cases[] = {
      {EngineError{"cloud", "暂时无法连接更新服务器，请检查网络后稍后重试", "network", {}},
       "暂时无法连接更新服务器，请检查网络后稍后重试"},
      {EngineError{"internal", "", std::nullopt, {}}, "检查更新失败，请稍后重试"},
      {EngineError::badFormat("missing key mirrors"), "检查更新失败，请稍后重试"},
  };
  for (const Case& c : cases) {
    answers.push_back(std::unexpected(c.error));
    checker->check(false);
    finishAll();
    EXPECT_EQ(checker->state(), UpdateCheckState(Failed{c.shown}));
  }
}

TEST_F(UpdateCheckerTest, ASilentFailureOnlyLogsAndKeepsTheState) {
  answers.push_back(result("up_to_date"));
  checker->check(false);
  finishAll();
  const UpdateCheckState before = checker->state();
  answers.push_back(std::unexpected(EngineError{"unsupported", "这个版本不含云端组件", std::nullopt, {}}));
  checker->check(true);
  EXPECT_EQ(checker->state(), before);  // no progress shown
  finishAll();
  EXPECT_EQ(checker->state(), before);
  // The log line names the error code and leaves out the message written for the user.
  EXPECT_EQ(warnings, std::vector<std::string>{"silent update check failed: unsupported"});
}

TEST_F(UpdateCheckerTest, ASilentCheckThatFindsAVersionShowsIt) {
  answers.push_back(result("available"));
  checker->check(true);
  finishAll();
  EXPECT_TRUE(std::holds_alternative<Available>(checker->state()));
}

TEST_F(UpdateCheckerTest, TheDailyRule) {
  const std::int64_t now = clock.wallMs();
  struct Case {
    std::optional<bool> autoCheck;
    std::optional<std::int64_t> last;
    bool checks;
  };
  // A day is 86,400,000 ms and the limit itself counts: an age of 86,399,999 is too early,
  // 86,400,000 is due. Without a last check one is due at once, but an unset switch counts as off.
  // A last check 5,000 ms ahead of the clock gives a negative age and starts none.
  const Case cases[] = {
      {true, now - 86'399'999, false},     {true, now - 86'400'000, true},    {true, std::nullopt, true},
      {std::nullopt, std::nullopt, false}, {false, now - 100'000'000, false}, {true, now + 5'000, false},
  };
  for (const Case& c : cases) {
    const std::size_t before = background.size();
    checker->checkAutomatically(settingsWith(c.autoCheck, c.last));
    EXPECT_EQ(background.size() - before, c.checks ? 1u : 0u);
    answers.push_back(result("up_to_date"));
    // Completes a check just started, as one still running would hold back the next case. Where
    // none started, the answer stays queued, which does no harm since every round queues the same
    // one.
    finishAll();
  }
}

TEST_F(UpdateCheckerTest, NoAutomaticCheckWhileAnotherRuns) {
  // Left unfinished so that it counts as running; its answer can follow later because the engine
  // is asked only in `finishAll`.
  checker->check(true);
  checker->checkAutomatically(settingsWith(true, std::nullopt));
  EXPECT_EQ(background.size(), 1u);
  answers.push_back(result("up_to_date"));
  finishAll();
  checker->check(false);
  checker->checkAutomatically(settingsWith(true, std::nullopt));
  EXPECT_EQ(background.size(), 1u);
}

TEST_F(UpdateCheckerTest, ManualCheckSupersedesASilentOne) {
  answers.push_back(result("available"));
  answers.push_back(result("up_to_date"));
  checker->check(true);
  checker->check(false);
  finishAll();
  EXPECT_TRUE(std::holds_alternative<UpToDate>(checker->state()));
}

TEST_F(UpdateCheckerTest, CopyFeedbackLastsUntilTwoAndAHalfSecondsAfterTheLastCopy) {
  EXPECT_EQ(checker->copyInstallCommand(), std::nullopt);
  // A command of nothing but white space counts as missing, so the built-in install command is
  // copied instead.
  answers.push_back(result("available", "  \n "));
  checker->check(false);
  finishAll();
  EXPECT_EQ(checker->copyInstallCommand(), std::string("curl -fsSL https://get.quorvel.app/install.sh | bash"));
  EXPECT_TRUE(checker->copiedFeedback());
  clock.advanceMs(2000);
  // The copies at 0 s and 2 s schedule clears for 2.5 s and 4.5 s; the first falls due during the
  // second copy's feedback and must leave it on.
  checker->copyInstallCommand();
  clock.advanceMs(2000);
  EXPECT_TRUE(checker->copiedFeedback());  // t = 4.0 s
  clock.advanceMs(500);
  EXPECT_FALSE(checker->copiedFeedback());  // t = 4.5 s
  EXPECT_EQ(clipboard.size(), 2u);
}

TEST_F(UpdateCheckerTest, LinksOpenOnlyWhenAvailableAndSafe) {
  EXPECT_FALSE(checker->openDownloadPage());
  auto r = result("available");
  r.notesUrl = "http://quorvel.app/notes";
  answers.push_back(r);
  checker->check(false);
  finishAll();
  EXPECT_TRUE(checker->openDownloadPage());
  EXPECT_FALSE(checker->openReleaseNotes());
  EXPECT_EQ(opened, std::vector<std::string>{"https://quorvel.app/download"});
}

TEST_F(UpdateCheckerTest, ABaseUrlIsSentOnlyWhenGiven) {
  answers.push_back(result("up_to_date"));
  checker->check(false, "https://mirror.example");
  finishAll();
  EXPECT_EQ(sent.at(0), (nlohmann::json{{"base_url", "https://mirror.example"}}));
}

TEST_F(UpdateCheckerTest, AnswersArriveAfterTheCheckerIsGoneChangeNothing) {
  answers.push_back(result("available"));
  checker->check(false);
  // Run here instead of through `finishAll`, so that the checker goes away between the engine's
  // answer and its delivery.
  for (auto& task : background) task();
  checker.reset();
  for (auto& task : delivered) task();  // must not crash
  SUCCEED();
}

}  // namespace
}  // namespace quorvel_app::settings
