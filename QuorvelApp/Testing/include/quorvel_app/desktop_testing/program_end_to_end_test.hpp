#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/desktop_tools.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_paths.hpp"
#include "quorvel_app/desktop_testing/sanitizer_settings.hpp"
#include "quorvel_app/desktop_testing/skip_or_fail.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/desktop_testing/widgets.hpp"

namespace quorvel_app::desktop_testing {

// What a run needs besides its display.
enum class Accessibility {
  none,
  // The session bus with the accessibility bus on it, for the fake desktop services a test starts.
  sessionBus,
  // That, and a reader of the program's widgets.
  widgets,
  // The same when the buses start; the test asks accessible() before it reads.
  widgetsWhenAvailable,
};

// The base of the tests that run the real program: a fresh sandbox with its own Xvfb per test and, as asked, the
// buses and a reader of the widgets; the desktop's tools and the program's command line. Skips the test, saying
// why, when what it needs cannot start here (fails it under CI). A header, since only the tests link GoogleTest.
class ProgramEndToEndTest : public ::testing::Test {
 protected:
  // `name` names the sandbox folder; the widgets are found below the element named `scope` (none: anywhere).
  explicit ProgramEndToEndTest(std::string name, Accessibility accessibility = Accessibility::none,
                               std::string scope = {})
      : name_(std::move(name)), accessibility_(accessibility), scope_(std::move(scope)) {}

  void SetUp() override {
    sandbox_.emplace(std::filesystem::temp_directory_path() /
                     ("quorvel-" + name_ + "-e2e-" + std::to_string(::getpid())));
    if (sandbox_->display().empty()) {
      QUORVEL_SKIP_OR_FAIL_IN_CI("Xvfb cannot start here; the end-to-end test needs it");
    }
    if (accessibility_ != Accessibility::none) accessible_ = sandbox_->startAccessibility();
    const bool busesNeeded = accessibility_ == Accessibility::sessionBus || accessibility_ == Accessibility::widgets;
    if (busesNeeded && !accessible_) {
      QUORVEL_SKIP_OR_FAIL_IN_CI(
          "the session and accessibility buses cannot start here; the end-to-end test needs "
          "them");
    }
    tools_.emplace(environment(), root());
    if (accessible_ && accessibility_ != Accessibility::sessionBus) {
      reader_.emplace(sandbox_->accessibilityBus());
      widgets_.emplace(*reader_, *tools_, scope_);
    }
    if (accessibility_ == Accessibility::widgets) {
      ASSERT_TRUE(readsWidgets()) << kReaderNotConnected;
    }
  }
  void TearDown() override {
    widgets_.reset();
    reader_.reset();
    tools_.reset();
    sandbox_.reset();
  }

  // What the program and the tools run with: the sandbox's environment and this process's sanitizer settings.
  virtual std::vector<std::string> environment() const { return withSanitizerSettings(sandbox_->environment()); }
  // The program's command line on the sandbox's data folder, followed by `arguments`.
  std::vector<std::string> quorvel(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{programPath().string(), "--data-dir", dataDir().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
  // Starts the program with `arguments`, its output in `log`.
  Child start(const std::vector<std::string>& arguments, const std::filesystem::path& log) const {
    return Child(quorvel(arguments), environment(), log);
  }

  // Starts the program as `app` with the test hot key, --no-open and the performance log, its output in `log`; once
  // it is ready and its hot key registered, shows the launcher with ⌃⌥⌘Y (Control, Alt and Super on X11).
  void startAndShowTheLauncher(std::optional<Child>& app, const std::filesystem::path& log) const {
    app.emplace(quorvel({"--test-hotkey", "--no-open", "--perf-log", perfLog().string()}), environment(), log);
    ASSERT_TRUE(app->started());
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ready") > 0; })) << readFile(log);
    ASSERT_TRUE(waitFor([&] { return fileHas(log, "hotkey registered"); })) << readFile(log);
    tools_->xdotool({"key", "ctrl+alt+super+y"});
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "shown") > 0; })) << readFile(log);
  }

  const DesktopSandbox& sandbox() const { return *sandbox_; }
  const std::filesystem::path& root() const { return sandbox_->root(); }
  std::filesystem::path dataDir() const { return root() / "data"; }
  // The performance log, for runs started with "--perf-log" and it.
  std::filesystem::path perfLog() const { return root() / "perf.jsonl"; }
  const DesktopTools& tools() const { return *tools_; }
  // Whether the buses run.
  bool accessible() const { return accessible_; }
  // Whether the widgets can be read: the reader is connected to the accessibility bus.
  bool readsWidgets() const { return reader_ && reader_->ready(); }
  const Widgets& widgets() const { return *widgets_; }

  static constexpr const char* kReaderNotConnected = "the reader of the widgets cannot join the accessibility bus";

 private:
  std::string name_;
  Accessibility accessibility_;
  std::string scope_;
  std::optional<DesktopSandbox> sandbox_;
  std::optional<DesktopTools> tools_;
  std::optional<AccessibilityReader> reader_;
  std::optional<Widgets> widgets_;
  bool accessible_ = false;
};

}  // namespace quorvel_app::desktop_testing
