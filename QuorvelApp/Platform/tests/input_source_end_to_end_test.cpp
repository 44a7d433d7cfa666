// The real program under Xvfb with a fake fcitx5, then a fake IBus, on a private session bus: the hot key shows
// the panel while a Chinese input method is on, and the app switches to a layout ("ime_switch"), goes back on
// hide ("ime_restore"), overrides an input method that switches itself back right away ("ime_revert"), and leaves
// a source the user picked while the panel was up. Skipped, with a message, only when Xvfb or the session bus
// cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

struct Framework {
  const char* role;
  const char* service;
  std::string switchCall;   // what the app sends to select the layout
  std::string restoreCall;  // what it sends to go back to the input method
  const char* userChoice;   // a source the user picks while the panel is shown
};

void PrintTo(const Framework& framework, std::ostream* out) { *out << framework.role; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class InputSourceEndToEnd : public ProgramEndToEndTest, public ::testing::WithParamInterface<Framework> {
 protected:
  InputSourceEndToEnd() : ProgramEndToEndTest("ime", Accessibility::sessionBus) {}

  std::vector<std::string> environment() const override {
    std::vector<std::string> env = ProgramEndToEndTest::environment();
    // IBus on the same bus; its settings from a key file, with the schema built for the test.
    env.push_back("IBUS_ADDRESS=" + sandbox().sessionBus());
    env.push_back("GSETTINGS_BACKEND=keyfile");
    env.push_back(std::string("GSETTINGS_SCHEMA_DIR=") + QUORVEL_TEST_SCHEMAS);
    return env;
  }
  void control(const std::string& method, const std::vector<std::string>& args = {}) const {
    std::vector<std::string> argv{"dbus-send",     "--session",
                                  "--print-reply", std::string("--dest=") + GetParam().service,
                                  "/control",      "dev.quorvel.FakeControl." + method};
    argv.insert(argv.end(), args.begin(), args.end());
    tools().run(argv);
  }
  void hotkey() const { tools().xdotool({"key", "ctrl+alt+super+y"}); }
  // Whether the program shows a window: the panel is the only one it opens here.
  bool panelShown(pid_t pid) const { return !tools().visibleWindows(pid).empty(); }
  fs::path callsFile() const { return root() / "calls.txt"; }
  std::vector<std::string> calls() const { return lines(readFile(callsFile())); }
};

TEST_P(InputSourceEndToEnd, SwitchRestoreRevertAndTheUsersChoice) {
  const Framework& framework = GetParam();
  const std::string on = framework.switchCall;
  const std::string back = framework.restoreCall;
  fs::create_directories(root() / "home/.config/glib-2.0/settings");
  std::ofstream(root() / "home/.config/glib-2.0/settings/keyfile")
      << "[desktop/ibus/general]\npreload-engines=['libpinyin', 'xkb:de::ger', 'xkb:us::eng']\n";

  const fs::path fakeLog = root() / "fake.log";
  Child fake({QUORVEL_FAKE_SERVICES, framework.role, callsFile().string()}, environment(), fakeLog);
  ASSERT_TRUE(waitFor([&] { return fileHas(fakeLog, "ready"); })) << readFile(fakeLog);

  const fs::path log = root() / "quorvel.log";
  Child app = start({"--test-hotkey", "--perf-log", perfLog().string()}, log);
  ASSERT_TRUE(waitFor([&] { return fileHas(log, "hotkey registered"); })) << readFile(log);

  // Shown with the input method on: the layout is selected; hidden: the input method comes back.
  hotkey();
  ASSERT_TRUE(waitFor([&] { return calls() == std::vector<std::string>{on}; })) << readFile(log);
  EXPECT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ime_switch") == 1; })) << readFile(perfLog());
  hotkey();
  ASSERT_TRUE(waitFor([&] { return calls() == std::vector<std::string>{on, back}; })) << readFile(log);

  // The input method goes back by itself 100 ms after the switch: switched again, once.
  control("RevertNextSwitch");
  hotkey();
  EXPECT_TRUE(waitFor([&] { return calls() == std::vector<std::string>{on, back, on, on}; })) << readFile(log);
  EXPECT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ime_revert") == 1; })) << readFile(perfLog());
  EXPECT_TRUE(fileHas(log, "input source reverted after show, switching again")) << readFile(log);
  hotkey();
  EXPECT_TRUE(waitFor([&] { return calls() == std::vector<std::string>{on, back, on, on, back}; })) << readFile(log);

  // The user picks another source while the panel is shown, after the revert window: hiding leaves it, so the
  // next show switches from it without any call in between.
  hotkey();
  ASSERT_TRUE(waitFor([&] { return calls().size() == 6; })) << readFile(log);
  std::this_thread::sleep_for(700ms);  // past the half second in which a change counts as the input method's
  control("Set", {std::string("string:") + framework.userChoice});
  hotkey();
  EXPECT_TRUE(waitFor([&] { return !panelShown(app.pid()); })) << readFile(log);
  hotkey();
  EXPECT_TRUE(waitFor([&] { return calls().size() == 7; })) << readFile(log);
  EXPECT_EQ(calls(), (std::vector<std::string>{on, back, on, on, back, on, on}));
  EXPECT_EQ(perfRecords(perfLog(), "ime_switch"), 4u);
  EXPECT_EQ(perfRecords(perfLog(), "ime_revert"), 1u);
  // Each hide that gave the input method back says so; the one that kept the user's choice does not.
  EXPECT_EQ(perfRecords(perfLog(), "ime_restore"), 2u);

  ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log);
}

INSTANTIATE_TEST_SUITE_P(Frameworks, InputSourceEndToEnd,
                         ::testing::Values(Framework{"fcitx5", "org.fcitx.Fcitx5", "Deactivate", "Activate", "active"},
                                           Framework{"ibus", "org.freedesktop.IBus", "SetGlobalEngine xkb:de::ger",
                                                     "SetGlobalEngine libpinyin", "rime"}),
                         [](const ::testing::TestParamInfo<Framework>& info) { return std::string(info.param.role); });

}  // namespace
