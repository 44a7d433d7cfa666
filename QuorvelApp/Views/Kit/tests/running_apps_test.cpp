/*
 * Checks how running processes are matched to catalog apps, and how RunningApps starts, polls and
 * quits them. The fixture hands it a fake process table, a fixed catalog and a fake clock, so
 * tests change the process list by hand and polls happen only when the clock is advanced. Nothing
 * is listed until the first question, and keys that hold a path are never matched to a process.
 */
#include <map>

#include <gtest/gtest.h>

#include "quorvel_app/kit/running_apps.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"

namespace quorvel_app::kit {
namespace {

struct FakeProcesses : ProcessTable {
  std::vector<RunningProcess> processes;
  std::vector<int> terminated;
  int listed = 0;
  std::vector<RunningProcess> list() override {
    ++listed;
    return processes;
  }
  void terminate(int pid) override { terminated.push_back(pid); }
};

// The paths are chosen to trip a plain prefix test: one ends in a slash, and another begins with
// the full path of Notes.app.
const std::vector<CatalogApp> kCatalog{
    {"com.apple.Safari", "/Applications/Safari.app"},
    {"org.example.Notes", "/Applications/Notes.app/"},
    {"org.example.NotesPlus", "/Applications/Notes.app Plus"},
};

class RunningAppsTest : public ::testing::Test {
 protected:
  RunningAppsTest() {
    auto table = std::make_unique<FakeProcesses>();
    processes = table.get();
    processes->processes = {{10, "/Applications/Safari.app/Contents/MacOS/Safari"},
                            {11, "/Applications/Safari.app/Contents/MacOS/Safari"},
                            {12, "/usr/bin/bash"}};
    apps = std::make_unique<RunningApps>(
        std::move(table), [] { return kCatalog; }, clock);
  }
  // Declared before apps so that it is destroyed after it, as apps still has a timer to cancel on
  // the clock when it goes.
  testing::FakeClock clock;
  // Points into the table that apps owns, so it must not be used once apps has been reset.
  FakeProcesses* processes = nullptr;
  std::unique_ptr<RunningApps> apps;
};

TEST(MatchRunning, AnExecutableMustLieInsideTheBundleFolder) {
  // Only process 1 counts: "Notes.appx" merely shares the prefix, and process 3 is the bundle path
  // itself, not something inside it.
  const std::vector<RunningProcess> processes{{1, "/Applications/Notes.app/Contents/MacOS/Notes"},
                                              {2, "/Applications/Notes.appx/run"},
                                              {3, "/Applications/Safari.app"}};
  EXPECT_EQ(matchRunning(processes, kCatalog), (std::set<std::string>{"org.example.Notes"}));
}

TEST(KeyIsRunning, FollowsTheKeyRule) {
  const std::set<std::string> running{"com.apple.Safari", ""};
  EXPECT_TRUE(keyIsRunning("app:com.apple.Safari", running));
  EXPECT_FALSE(keyIsRunning("app:path:/Applications/Safari.app", running));
  EXPECT_FALSE(keyIsRunning("cmd:com.apple.Safari", running));
  EXPECT_FALSE(keyIsRunning("app:org.example.Notes", running));
}

TEST_F(RunningAppsTest, StartsOnFirstQuestion) {
  EXPECT_FALSE(apps->started());
  EXPECT_TRUE(apps->bundleIDs().empty());
  EXPECT_TRUE(apps->isRunning("app:com.apple.Safari"));
  EXPECT_TRUE(apps->started());
  EXPECT_FALSE(apps->isRunning("app:"));
  EXPECT_FALSE(apps->isRunning("app:path:/Applications/Safari.app"));
  // Starting again does nothing. The clock has not moved either, so the table has been listed
  // exactly once.
  apps->start();
  EXPECT_EQ(processes->listed, 1);
}

TEST_F(RunningAppsTest, QuitAsksEveryInstance) {
  apps->quit("app:com.apple.Safari");
  // Both Safari processes are asked to end, in listing order, and bash (12) is left alone. No
  // start() was needed first.
  EXPECT_EQ(processes->terminated, (std::vector<int>{10, 11}));
}

TEST_F(RunningAppsTest, QuitIgnoresPathKeysAndStoppedApps) {
  apps->quit("app:path:/Applications/Safari.app");
  // A path key is turned away before the table is even listed.
  EXPECT_FALSE(apps->started());
  apps->quit("app:org.example.Notes");
  apps->quit("app:");
  EXPECT_TRUE(processes->terminated.empty());
}

TEST_F(RunningAppsTest, PollingReportsChangesOnly) {
  int changes = 0;
  apps->onChange = [&] { ++changes; };
  apps->start();
  clock.advanceMs(2000);
  // The apps found at the start are the baseline and are not reported as a change.
  EXPECT_EQ(changes, 0);
  processes->processes.push_back({20, "/Applications/Notes.app/Contents/MacOS/Notes"});
  clock.advanceMs(2000);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(apps->bundleIDs().contains("org.example.Notes"));
  apps.reset();
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace quorvel_app::kit
