// Command-line options, the app mode and the environment facts.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quorvel_app/shell/launch_options.hpp"

namespace quorvel_app {
namespace {

// Each row starts from default options and changes just what its arguments should change.
// Comparing the whole struct then also catches an option that was set by mistake.
TEST(LaunchOptionsParse, Table) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(LaunchOptions&)> expect;  // applied to the defaults
  };
  // An option takes the next argument as its value, even one that looks like an option. For a
  // repeated one the last counts. Unknown names, "--name=value" forms and other letter case are
  // skipped without an error.
  const Case cases[] = {
      {{}, [](LaunchOptions&) {}},
      {{"--data-dir", "/tmp/q"}, [](LaunchOptions& o) { o.dataDir = "/tmp/q"; }},
      {{"--data-dir", "/a", "--data-dir"}, [](LaunchOptions&) {}},  // last, without value: absent again
      {{"--data-dir", "--no-open"}, [](LaunchOptions& o) { o.dataDir = "--no-open"; }},
      {{"--data-dir", "/a", "--data-dir", "/b"}, [](LaunchOptions& o) { o.dataDir = "/b"; }},
      {{"--debug-drop", "/x", "--debug-drop", "/y", "--debug-drop"},
       [](LaunchOptions& o) {
         // This option collects its values in order, and a last one without a value adds nothing
         // and keeps the earlier ones, unlike --data-dir above.
         o.debugDrop = {"/x", "/y"};
       }},
      {{"--bogus", "--no-open"}, [](LaunchOptions& o) { o.noOpen = true; }},
      {{"--data-dir=/x", "--NO-OPEN"}, [](LaunchOptions&) {}},
      {{"--test-hotkey", "--test-hotkey", "--show-on-start", "--reset-onboarding", "--debug-plain-secrets"},
       [](LaunchOptions& o) { o.testHotkey = o.showOnStart = o.resetOnboarding = o.debugPlainSecrets = true; }},
      {{"--perf-log", "/p", "--alfred-dir", "/al", "--sync-server", "https://s", "--debug-import", "/i",
        "--debug-pick-folder", "/f", "--debug-bundle-path", "/Volumes/Q", "--debug-pasteboard", "pb",
        "--debug-appearance", "dark"},
       [](LaunchOptions& o) {
         o.perfLog = "/p";
         o.alfredDir = "/al";
         o.syncServer = "https://s";
         o.debugImport = "/i";
         o.debugPickFolder = "/f";
         o.debugBundlePath = "/Volumes/Q";
         o.debugPasteboard = "pb";
         o.debugAppearance = "dark";
       }},
  };
  for (const auto& c : cases) {
    LaunchOptions expected;
    c.expect(expected);
    EXPECT_EQ(LaunchOptions::parse(c.args), expected) << ::testing::PrintToString(c.args);
  }
}

// Anything but the exact text "prod" means dev, a missing value included, so a mistyped setting
// can't turn on production.
TEST(AppModeTest, OnlyExactProdIsProduction) {
  struct Case {
    std::optional<std::string> value;
    AppModeKind mode;
  };
  const Case cases[] = {{"prod", AppModeKind::prod}, {"Prod", AppModeKind::dev}, {"PROD", AppModeKind::dev},
                        {"dev", AppModeKind::dev},   {"", AppModeKind::dev},     {std::nullopt, AppModeKind::dev}};
  for (const auto& c : cases) EXPECT_EQ(AppMode::fromInfoValue(c.value), c.mode) << c.value.value_or("(missing)");
}

TEST(AppModeTest, ReadsAfreshOnEveryCall) {
  std::optional<std::string> value = "prod";
  // Captures by reference, so changing value below changes what the reader returns without
  // installing it again; a cached mode would fail the second check.
  AppMode::setInfoReader([&value] { return value; });
  EXPECT_EQ(AppMode::current(), AppModeKind::prod);
  value = std::nullopt;
  EXPECT_EQ(AppMode::current(), AppModeKind::dev);
  // Cleared before value goes out of scope.
  AppMode::setInfoReader(nullptr);
  EXPECT_TRUE(AppMode::isDev());
  EXPECT_EQ(AppMode::text(AppModeKind::prod), "prod");
}

// A name of nothing but whitespace counts as missing, so callers never get an empty one. Spaces
// inside the name stay.
TEST(EnvTest, ComputerNameIsTrimmed) {
  EXPECT_EQ(env::computerName("  Lin 的电脑\n"), "Lin 的电脑");
  EXPECT_EQ(env::computerName(" \t\n "), std::nullopt);
  EXPECT_EQ(env::computerName(std::nullopt), std::nullopt);
}

TEST(EnvTest, SyncHelperMustBeAnExecutableFile) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folders.
  const fs::path bundle = fs::path(QUORVEL_BINARY_DIR) / "shell-env-test" / ("b" + std::to_string(::getpid()));
  const fs::path helpers = bundle / "Contents" / "Helpers";
  fs::create_directories(helpers);
  const fs::path helper = helpers / "quorvel-sync";
  // The same path is asked about three times: with no file, with a file that can't be executed,
  // and with one that can. Existence alone must not be enough.
  EXPECT_EQ(env::syncHelperPath(bundle.string()), std::nullopt);
  // The temporary stream closes at the end of this statement, so the file exists before its mode
  // is changed.
  std::ofstream(helper) << "#!/bin/sh\n";
  ::chmod(helper.c_str(), 0644);
  EXPECT_EQ(env::syncHelperPath(bundle.string()), std::nullopt);
  ::chmod(helper.c_str(), 0755);
  EXPECT_EQ(env::syncHelperPath(bundle.string()), helper.string());
  fs::remove_all(bundle);
}

}  // namespace
}  // namespace quorvel_app
