// The real program with the real fcitx5 and its pinyin engine on a private session bus: the second hot key hands
// the last query back selected, and pinyin typed over it through fcitx5's composition replaces it, so the field
// reads the Chinese words alone. Skipped, with a message, only when Xvfb or the session bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/platform/fcitx5_input_contexts.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

// The search field's accessible name.
const char* const kSearchField = "搜索";

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class KeptQueryPinyinEndToEnd : public ProgramEndToEndTest {
 protected:
  KeptQueryPinyinEndToEnd() : ProgramEndToEndTest("kept-pinyin", Accessibility::widgets) {}

  std::vector<std::string> environment() const override {
    std::vector<std::string> env = ProgramEndToEndTest::environment();
    env.push_back("QT_IM_MODULE=fcitx");
    env.push_back("XMODIFIERS=@im=fcitx");
    return env;
  }
  fs::path log() const { return root() / "quorvel.log"; }
  std::string fcitx5Remote() const { return trimmed(tools().run({"fcitx5-remote"}, 5s)); }
  // Whether fcitx5 lists the panel's input context as focused: its keys then go through the panel's state.
  bool fcitx5FocusesThePanel() const {
    const std::string reply = tools().run({"dbus-send", "--session", "--print-reply", "--dest=org.fcitx.Fcitx5",
                                           "/controller", "org.fcitx.Fcitx.Controller1.DebugInfo"},
                                          5s);
    return quorvel_app::platform::fcitx5ContextFocus(reply, "Quorvel", true) ==
           quorvel_app::platform::ContextFocus::focused;
  }
  std::string searchText() const {
    const auto field = widgets().find(kSearchField);
    return field ? "the search field reads \"" + field->text + "\"" : "no search field";
  }
  // fcitx5 with the US layout and pinyin, one input state per window (its default), without cloud or tray parts.
  void startFcitx5() {
    const fs::path config = root() / "home/.config/fcitx5";
    fs::create_directories(config);
    std::ofstream(config / "profile") << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                                         "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                                         "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                                         "[GroupOrder]\n0=Default\n";
    std::ofstream(config / "config") << "[Behavior]\nShareInputState=No\n";
    daemon_.emplace(std::vector<std::string>{"fcitx5", "--disable=cloudpinyin,notificationitem,kimpanel"},
                    environment(), root() / "fcitx5.log");
    ASSERT_TRUE(waitFor([&] { return fcitx5Remote().find_first_of("012") == 0; }))
        << fcitx5Remote() << readFile(root() / "fcitx5.log");
  }
  void showThePanel(std::size_t shows) const {
    tools().xdotool({"key", "ctrl+alt+super+y"});
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "shown") == shows; })) << readFile(log());
    ASSERT_TRUE(waitFor([&] { return fcitx5FocusesThePanel(); }, 20s, 5ms)) << readFile(root() / "fcitx5.log");
  }

  std::optional<Child> daemon_;
  std::optional<Child> app_;
};

TEST_F(KeptQueryPinyinEndToEnd, PinyinTypedOverTheKeptQueryReplacesIt) {
  ASSERT_NO_FATAL_FAILURE(startFcitx5());
  app_.emplace(quorvel({"--test-hotkey", "--no-open", "--perf-log", perfLog().string()}), environment(), log());
  ASSERT_TRUE(waitFor([&] { return fileHas(log(), "hotkey registered"); })) << readFile(log());

  // The panel's own input state starts on the US layout.
  ASSERT_NO_FATAL_FAILURE(showThePanel(1));
  tools().xdotool({"type", "wx"});
  ASSERT_TRUE(widgets().textBecomes(kSearchField, "wx")) << searchText();
  tools().xdotool({"key", "ctrl+alt+super+y"});  // hides, keeping the query
  ASSERT_TRUE(waitFor([&] { return tools().visibleWindows(app_->pid()).empty(); })) << readFile(log());

  ASSERT_NO_FATAL_FAILURE(showThePanel(2));
  ASSERT_TRUE(widgets().textBecomes(kSearchField, "wx")) << searchText();
  tools().xdotool({"key", "ctrl+space"});
  ASSERT_TRUE(waitFor([&] { return fcitx5Remote() == "2"; })) << fcitx5Remote();
  tools().xdotool({"type", "nihao "});
  EXPECT_TRUE(widgets().textBecomes(kSearchField, "你好")) << searchText();
  EXPECT_TRUE(fs::exists(tools().screenshot("launcher-kept-query-pinyin.png")));

  ASSERT_EQ(::kill(app_->pid(), SIGTERM), 0);
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
