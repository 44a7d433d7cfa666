// The real program against the real input method daemons, as a Debian desktop runs them: fcitx5 with pinyin and its
// Qt front end (one input state per window, and shared), then IBus with libpinyin, each with openbox and an xterm
// holding the user's focus. The user types pinyin in the xterm, shows the panel with the hot key and types a
// command: the panel gets Latin letters, the xterm gets its pinyin back after the hide, and a source the user picks
// while the panel shows is kept. Skipped, with a message, only when Xvfb or the session bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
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
#include "quorvel_app/launcher/launcher_texts.hpp"
#include "quorvel_app/platform/fcitx5_input_contexts.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

enum class Daemon { fcitx5, ibus };

struct Desktop {
  const char* name;
  Daemon daemon;
  const char* shareInputState;  // fcitx5's: "No" (its default) or "All"
  // How many switches and restores there were once each of the three hides was handled. With one state per window
  // the panel's own input context starts Latin, and only the user's change in it makes the last show switch.
  std::array<std::size_t, 3> switches;
  std::array<std::size_t, 3> restores;
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

const char* const kUserWindow = "quorvel-user-window";
// The search field's accessible name.
const std::string kSearchField(quorvel_app::launcher::texts::searchLabel);

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The "ms" of every record of `event` in a perf log.
std::vector<double> perfTimes(const fs::path& log, const std::string& event) {
  std::vector<double> times;
  std::istringstream lines(readFile(log));
  const std::string tag = "{\"event\":\"" + event + "\",\"ms\":";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(tag)) times.push_back(std::stod(line.substr(tag.size())));
  }
  return times;
}

class InputMethodDaemonsEndToEnd : public ProgramEndToEndTest, public ::testing::WithParamInterface<Desktop> {
 protected:
  InputMethodDaemonsEndToEnd() : ProgramEndToEndTest("imd", Accessibility::widgets) {}

  bool fcitx5() const { return GetParam().daemon == Daemon::fcitx5; }

  // What im-config exports for the chosen framework; IBus keeps its settings in a key file here.
  std::vector<std::string> environment() const override {
    std::vector<std::string> env = ProgramEndToEndTest::environment();
    const std::string module = fcitx5() ? "fcitx" : "ibus";
    env.push_back("QT_IM_MODULE=" + module);
    env.push_back("XMODIFIERS=@im=" + module);
    env.push_back("GSETTINGS_BACKEND=keyfile");
    return env;
  }

  std::string run(const std::vector<std::string>& argv) const { return trimmed(tools().run(argv, 5s)); }
  std::string controller(const std::string& method) const {
    return tools().run({"dbus-send", "--session", "--print-reply", "--dest=org.fcitx.Fcitx5", "/controller",
                        "org.fcitx.Fcitx.Controller1." + method},
                       5s);
  }
  // The text of fcitx5's DebugInfo(), without dbus-send's framing (a "method return" line, then string "…").
  std::string debugInfo() const {
    const std::string reply = controller("DebugInfo");
    const std::string tag = "string \"";
    const auto start = reply.find(tag);
    const auto end = reply.rfind('"');
    if (start == std::string::npos || end < start + tag.size()) return {};
    return reply.substr(start + tag.size(), end - start - tag.size());
  }
  // Whether fcitx5 lists an input context of `program` as focused in the display's group: its controller acts on
  // that one.
  bool fcitx5Focuses(const std::string& program) const {
    return quorvel_app::platform::fcitx5ContextFocus(debugInfo(), program, true) ==
           quorvel_app::platform::ContextFocus::focused;
  }
  // The user's input method as the framework tells it: fcitx5's state (2 on, 1 off) or IBus's global engine.
  std::string inputMethod() const { return fcitx5() ? run({"fcitx5-remote"}) : run({"ibus", "engine"}); }
  std::string pinyin() const { return fcitx5() ? "2" : "libpinyin"; }

  void startDaemon() {
    const fs::path config = root() / "home/.config";
    if (fcitx5()) {
      fs::create_directories(config / "fcitx5");
      std::ofstream(config / "fcitx5/profile") << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                                                  "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                                                  "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                                                  "[GroupOrder]\n0=Default\n";
      std::ofstream(config / "fcitx5/config") << "[Behavior]\nShareInputState=" << GetParam().shareInputState << "\n";
      // No cloud pinyin (the sandbox has no network) and no tray services.
      daemon_.emplace(std::vector<std::string>{"fcitx5", "--disable=cloudpinyin,notificationitem,kimpanel"},
                      environment(), root() / "fcitx5.log");
      // fcitx5-remote prints the state (0 to 2) once the controller answers.
      ASSERT_TRUE(waitFor([&] { return run({"fcitx5-remote"}).find_first_of("012") == 0; }))
          << run({"fcitx5-remote"}) << readFile(root() / "fcitx5.log");
    } else {
      fs::create_directories(config / "glib-2.0/settings");
      std::ofstream(config / "glib-2.0/settings/keyfile")
          << "[desktop/ibus/general]\npreload-engines=['libpinyin', 'libbopomofo', 'xkb:us::eng']\n";
      // Its XIM server is a GTK program: kept off the accessibility bus, where the test reads the panel alone.
      std::vector<std::string> env = environment();
      env.push_back("NO_AT_BRIDGE=1");
      daemon_.emplace(std::vector<std::string>{"ibus-daemon", "--xim", "--panel=disable", "--emoji-extension=disable"},
                      env, root() / "ibus.log");
      ASSERT_TRUE(waitFor([&] {
        return (ibusAddress_ = run({"ibus", "address"})).find("unix:") == 0;
      })) << readFile(root() / "ibus.log");
    }
  }

  // openbox, and an xterm that writes what the user types to typed.txt, focused, with pinyin on.
  void startUsersDesktop() {
    windowManager_.emplace(std::vector<std::string>{"openbox"}, environment(), root() / "openbox.log");
    ASSERT_TRUE(waitFor([&] {
      const std::string desktops = run({"xdotool", "get_num_desktops"});
      return !desktops.empty() && desktops.find_first_not_of("0123456789") == std::string::npos;
    })) << readFile(root() / "openbox.log");
    xterm_.emplace(std::vector<std::string>{"xterm", "-title", kUserWindow, "-e", "sh", "-c",
                                            "cat > '" + typedFile().string() + "'"},
                   environment(), root() / "xterm.log");
    userWindow_ = tools().waitForWindow(kUserWindow);
    ASSERT_FALSE(userWindow_.empty()) << readFile(root() / "xterm.log");
    tools().xdotool({"windowactivate", "--sync", userWindow_});
    if (!fcitx5()) {
      ASSERT_TRUE(waitFor([&] { return !(userContext_ = ibusFocusedContext()).empty(); }))
          << readFile(root() / "ibus.log");
    }
    ASSERT_TRUE(userWindowHasTheKeyboard());
    if (fcitx5()) {
      run({"fcitx5-remote", "-o"});
    } else {
      run({"ibus", "engine", "libpinyin"});
    }
    ASSERT_TRUE(waitFor([&] { return inputMethod() == pinyin(); })) << inputMethod();
  }

  // The xterm has the focus, and the framework knows: fcitx5 lists its input context as focused, IBus answers it
  // as the current one.
  bool userWindowHasTheKeyboard() const {
    return waitFor([&] {
      return run({"xdotool", "getactivewindow"}) == userWindow_ &&
             (fcitx5() ? fcitx5Focuses("xterm") : ibusFocusedContext() == userContext_);
    });
  }
  std::string ibus(const std::string& path, const std::string& method) const {
    return tools().run({"dbus-send", "--bus=" + ibusAddress_, "--print-reply", "--dest=org.freedesktop.IBus", path,
                        "org.freedesktop.IBus." + method},
                       5s);
  }
  // The object path of the input context IBus has focused, or "".
  std::string ibusFocusedContext() const {
    const std::string reply = ibus("/org/freedesktop/IBus", "CurrentInputContext");
    const std::string tag = "object path \"";
    const auto start = reply.find(tag);
    if (start == std::string::npos) return {};
    const auto end = reply.find('"', start + tag.size());
    return reply.substr(start + tag.size(), end - start - tag.size());
  }

  // Show `show` (0 first): the hot key, the switch expected by then, and the user typing into the emptied search
  // field, which must read Latin letters.
  void showAndType(std::size_t show) {
    const auto pressed = std::chrono::steady_clock::now();
    tools().xdotool({"key", "ctrl+alt+super+y"});
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "shown") == show + 1; })) << readFile(log());
    if (fcitx5()) {
      ASSERT_TRUE(waitFor([&] { return fcitx5Focuses("Quorvel"); }, 20s, 5ms)) << controller("DebugInfo");
      const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - pressed;
      panelFocusMs_.push_back(waited.count());
    }
    EXPECT_TRUE(waitFor([&] { return switches() == GetParam().switches[show]; })) << readFile(perfLog());
    tools().xdotool({"key", "ctrl+a", "BackSpace"});
    ASSERT_TRUE(widgets().textBecomes(kSearchField, "")) << searchText();
    // One key at a time, each once the last shows: Qt's IBus input context hands keys on out of order when they
    // come faster than IBus answers.
    const std::string typed = "nihao ";
    for (std::size_t length = 1; length <= typed.size(); ++length) {
      tools().xdotool({"type", typed.substr(length - 1, 1)});
      ASSERT_TRUE(widgets().textBecomes(kSearchField, typed.substr(0, length))) << searchText();
    }
  }
  // Hide after show `show` the way the user does: the user's window has the keyboard again. The switch handles the
  // hide after the show, and says so with a restore or with its log line: then the switches and restores are
  // exactly those expected.
  void hide(std::size_t show) {
    // Escape clears a query first, and hides the panel once the field is empty.
    tools().xdotool({"key", "ctrl+a", "BackSpace"});
    ASSERT_TRUE(widgets().textBecomes(kSearchField, "")) << searchText();
    const std::size_t handled = restores() + kept();
    tools().xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return tools().visibleWindows(app_->pid()).empty(); })) << readFile(log());
    ASSERT_TRUE(userWindowHasTheKeyboard()) << controller("DebugInfo");
    ASSERT_TRUE(waitFor([&] { return restores() + kept() > handled; })) << readFile(log()) << readFile(perfLog());
    EXPECT_EQ(switches(), GetParam().switches[show]) << readFile(perfLog());
    EXPECT_EQ(restores(), GetParam().restores[show]) << readFile(perfLog());
  }
  std::string searchText() const {
    const auto field = widgets().find(kSearchField);
    return field ? "the search field reads \"" + field->text + "\"" : "no search field";
  }
  std::size_t switches() const { return perfRecords(perfLog(), "ime_switch"); }
  std::size_t restores() const { return perfRecords(perfLog(), "ime_restore"); }
  // The hides that gave nothing back.
  std::size_t kept() const { return occurrences(readFile(log()), "input source kept on hide"); }
  // An input method that switched itself back within this long after a switch is switched again; the user's own
  // choice comes later.
  static void pastTheRevertWindow() { std::this_thread::sleep_for(700ms); }

  fs::path typedFile() const { return root() / "typed.txt"; }
  // Whether "nihao " typed into the xterm becomes 你好. fcitx5's XIM server may let the first keys after a state
  // change through before the xterm forwards them to it, so a line of Latin is typed again, up to three lines in
  // all; an xterm left on Latin never writes 你好.
  bool xtermTypesPinyin() const {
    for (std::size_t lines = 1; lines <= 3; ++lines) {
      tools().xdotool({"type", "nihao "});
      tools().xdotool({"key", "Return"});
      if (!waitFor([&] { return occurrences(readFile(typedFile()), "\n") == lines; })) return false;
      if (readFile(typedFile()).ends_with("你好\n")) return true;
    }
    return false;
  }
  fs::path log() const { return root() / "quorvel.log"; }

  std::optional<Child> daemon_;
  std::optional<Child> windowManager_;
  std::optional<Child> xterm_;
  std::optional<Child> app_;
  std::string userWindow_;
  std::string ibusAddress_;
  std::string userContext_;
  // From the hot key until fcitx5 lists the panel as focused, as this test sees it.
  std::vector<double> panelFocusMs_;
};

TEST_P(InputMethodDaemonsEndToEnd, ThePanelTypesLatinAndTheUsersWindowKeepsItsInputMethod) {
  const Desktop& desktop = GetParam();
  ASSERT_NO_FATAL_FAILURE(startDaemon());
  ASSERT_NO_FATAL_FAILURE(startUsersDesktop());
  app_.emplace(quorvel({"--test-hotkey", "--no-open", "--perf-log", perfLog().string()}), environment(), log());
  ASSERT_TRUE(waitFor([&] { return fileHas(log(), "hotkey registered"); })) << readFile(log());

  // First show: the panel takes Latin letters; hidden, the xterm has pinyin again (with fcitx5 it turns "nihao "
  // into 你好).
  ASSERT_NO_FATAL_FAILURE(showAndType(0));
  EXPECT_TRUE(fs::exists(tools().screenshot("input-methods/" + std::string(desktop.name) + ".png")));
  ASSERT_NO_FATAL_FAILURE(hide(0));
  EXPECT_EQ(inputMethod(), pinyin());
  // Keys typed into the xterm right after a focus change reach it through IBus's XIM server unreliably (passed
  // through as Latin, or lost), so there IBus's own answer stands for the xterm.
  if (fcitx5()) {
    EXPECT_TRUE(xtermTypesPinyin()) << readFile(typedFile());
  }

  // Second show: Latin again. The user then picks an input method in the panel, and hiding keeps it.
  ASSERT_NO_FATAL_FAILURE(showAndType(1));
  pastTheRevertWindow();
  if (fcitx5()) {
    tools().xdotool({"key", "ctrl+space"});
    EXPECT_TRUE(waitFor([&] { return inputMethod() == "2"; }));
  } else {
    run({"ibus", "engine", "libbopomofo"});
  }
  ASSERT_NO_FATAL_FAILURE(hide(1));

  // Third show: switched from what the user picked. The third hide gives back the user's choice.
  ASSERT_NO_FATAL_FAILURE(showAndType(2));
  ASSERT_NO_FATAL_FAILURE(hide(2));
  EXPECT_EQ(inputMethod(), fcitx5() ? "2" : "libbopomofo");

  // What the daemon took, for the closing note.
  std::ostringstream figures;
  for (const char* event : {"ime_switch", "ime_restore"}) {
    figures << event << " ms:";
    for (double ms : perfTimes(perfLog(), event)) figures << ' ' << ms;
    figures << "; ";
  }
  figures << "panel focused after (ms):";
  for (double ms : panelFocusMs_) figures << ' ' << ms;
  std::cout << desktop.name << ": " << figures.str() << "\n";
  RecordProperty("figures", figures.str());

  ASSERT_EQ(::kill(app_->pid(), SIGTERM), 0);
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_EQ(switches(), desktop.switches[2]);
  EXPECT_EQ(restores(), desktop.restores[2]);
  EXPECT_TRUE(perfTimes(perfLog(), "ime_revert").empty());
}

INSTANTIATE_TEST_SUITE_P(Daemons, InputMethodDaemonsEndToEnd,
                         ::testing::Values(Desktop{"fcitx5_per_window", Daemon::fcitx5, "No", {0, 0, 1}, {0, 0, 0}},
                                           Desktop{"fcitx5_shared", Daemon::fcitx5, "All", {1, 2, 3}, {1, 1, 2}},
                                           Desktop{"ibus", Daemon::ibus, "", {1, 2, 3}, {1, 1, 2}}),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

}  // namespace
