// The real program under openbox on a private Xvfb, the way a user meets 设置 › 应用: a built-in folder switched
// off, then a folder of one's own added (its name holds ": | = ; !") and removed again. After each change every row's
// switch and status line say what settings.json and the folders on disk say, read over AT-SPI by their identifiers.
// The window is of fixed size: the window manager offers neither resizing nor maximising, and a request for another
// size leaves it as it is; onboarding's window only closes. Screenshots of the pane go under the build folder. Skipped,
// with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "openbox_desktop.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class SettingsAppsEndToEnd : public OpenboxEndToEndTest {
 protected:
  SettingsAppsEndToEnd() : OpenboxEndToEndTest("settings-apps", Accessibility::widgets, "settings.window") {}

  fs::path home() const { return root() / "home"; }
  fs::path ownFolder() const { return root() / "应用: | = ; !"; }

  // The engine's built-in folders on Linux, in its order.
  std::vector<std::string> builtins() const {
    return {"/Applications", "/System/Applications", (home() / "Applications").string(),
            "/System/Library/CoreServices/Applications"};
  }
  nlohmann::json stored() const {
    const std::string text = readFile(dataDir() / "settings.json");
    return nlohmann::json::parse(text.empty() ? "{}" : text, nullptr, false);
  }

  // What differs between the rows on screen and settings.json with the folders on disk; empty when nothing does.
  std::string mismatches(const std::vector<std::string>& extras) const {
    const nlohmann::json settings = stored();
    if (!settings.is_object()) return "settings.json does not read";
    std::vector<std::string> disabled = settings.value("disabled_builtin_roots", std::vector<std::string>{});
    std::vector<std::string> extra = settings.value("extra_scan_roots", std::vector<std::string>{});
    std::ostringstream out;
    if (extra != extras) out << "settings.json has " << extra.size() << " folders of one's own; ";
    std::vector<std::string> paths = builtins();
    paths.insert(paths.end(), extras.begin(), extras.end());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const bool builtin = i < builtins().size();
      const std::string index = std::to_string(i);
      const bool exists = fs::is_directory(paths[i]);
      const bool off = builtin && std::find(disabled.begin(), disabled.end(), paths[i]) != disabled.end();
      const std::string line = !exists    ? "目录不存在"
                               : !builtin ? "自定义目录"
                               : off      ? "内置目录（已停用）"
                                          : "内置目录";
      const auto status = widgets().find("settings.roots.status." + index);
      if (!status || status->description != line)
        out << "row " << i << " says \"" << (status ? status->description : "nothing") << "\", not \"" << line
            << "\"; ";
      if (builtin) {
        const auto toggle = widgets().find("settings.roots.toggle." + index);
        if (!toggle || toggle->checked == off) out << "row " << i << "'s switch shows " << (off ? "on" : "off") << "; ";
      } else if (!widgets().find("settings.roots.remove." + index)) {
        out << "row " << i << " has no 移除; ";
      }
    }
    if (widgets().find("settings.roots.row." + std::to_string(paths.size()))) out << "a row too many; ";
    return out.str();
  }
  // The functions and decorations a window asks the window manager for (_MOTIF_WM_HINTS), or nothing.
  struct MotifHints {
    unsigned long functions = 0;
    unsigned long decorations = 0;
  };
  std::optional<MotifHints> motifHints(const std::string& window) const {
    const std::string text = tools().run({"xprop", "-id", window, "_MOTIF_WM_HINTS"});
    const auto at = text.find(" = ");
    if (at == std::string::npos) return std::nullopt;
    std::istringstream values(text.substr(at + 3));
    std::vector<unsigned long> words;
    for (std::string word; std::getline(values, word, ',');) words.push_back(std::stoul(word, nullptr, 16));
    if (words.size() < 3) return std::nullopt;
    return MotifHints{words[1], words[2]};
  }
  // The bits of the functions, then of the title-bar buttons.
  static constexpr unsigned long kMinimiseFunction = 0x8;
  static constexpr unsigned long kMaximiseFunction = 0x10;
  static constexpr unsigned long kCloseFunction = 0x20;
  static constexpr unsigned long kMinimiseButton = 0x20;
  static constexpr unsigned long kMaximiseButton = 0x40;

  // Scrolls the pane with the mouse wheel, as a user would, until `name` shows whole inside it; then clicks it.
  bool scrollToAndClick(const std::string& name) const {
    constexpr int kWheelTurns = 40;  // far more than the pane is long
    for (int turn = 0; turn < kWheelTurns; ++turn) {
      const auto pane = widgets().find("settings.pane.apps");
      const auto target = widgets().showing(name);
      if (!pane || !target) return false;
      const ScreenRect& p = pane->extents;
      const ScreenRect& t = target->extents;
      if (t.y >= p.y && t.y + t.height <= p.y + p.height) return widgets().click(name);
      tools().xdotool({"mousemove", std::to_string(p.centreX()), std::to_string(p.centreY())});
      tools().xdotool({"click", t.y < p.y ? "4" : "5"});
      // The wheel's scroll is read back before the next turn.
      waitFor(
          [&] {
            const auto moved = widgets().find(name);
            return moved && moved->extents.y != t.y;
          },
          2s);
    }
    return false;
  }
  void expectRowsAsStored(const std::vector<std::string>& extras) const {
    waitFor([&] { return mismatches(extras).empty(); });
    EXPECT_EQ(mismatches(extras), "");
  }
};

TEST_F(SettingsAppsEndToEnd, AfterAddingAndRemovingAFolderEverySwitchAndStatusLineIsTheStoredOne) {
  fs::create_directories(home() / "Applications");
  fs::create_directories(ownFolder());
  app_.emplace(quorvel({"--test-hotkey", "--no-open", "--perf-log", perfLog().string(), "--debug-pick-folder",
                        ownFolder().string()}),
               environment(), log());
  ASSERT_TRUE(app_->started());
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ready") > 0; })) << readFile(log());
  Child second = start({"quorvel-dev://settings"}, root() / "second.log");
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
  const std::string window = tools().waitForWindow("设置");
  ASSERT_FALSE(window.empty()) << readFile(log());

  ASSERT_TRUE(widgets().click("settings.nav.apps")) << readFile(log());
  ASSERT_TRUE(widgets().showing("settings.roots.toggle.2")) << readFile(log());
  expectRowsAsStored({});

  // A built-in folder switched off stays off through the changes that follow.
  ASSERT_TRUE(scrollToAndClick("settings.roots.toggle.2"));
  ASSERT_TRUE(waitFor([&] { return stored().value("disabled_builtin_roots", nlohmann::json::array()).size() == 1; }))
      << readFile(dataDir() / "settings.json");
  expectRowsAsStored({});

  ASSERT_TRUE(scrollToAndClick("settings.roots.add"));
  const bool added = widgets().showing("settings.roots.remove.4").has_value();
  tools().screenshot(fs::path("settings") / "apps-e2e-after-add.png", window);
  ASSERT_TRUE(added) << readFile(log()) << readFile(dataDir() / "settings.json");
  expectRowsAsStored({ownFolder().string()});

  ASSERT_TRUE(scrollToAndClick("settings.roots.remove.4"));
  ASSERT_TRUE(waitFor([&] { return !widgets().find("settings.roots.remove.4"); })) << readFile(log());
  expectRowsAsStored({});
  EXPECT_TRUE(fs::exists(tools().screenshot(fs::path("settings") / "apps-e2e-after-remove.png", window)));

  app_->terminate();
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
}

TEST_F(SettingsAppsEndToEnd, TheWindowCannotBeResizedOrMaximised) {
  app_.emplace(quorvel({"--test-hotkey", "--no-open", "--perf-log", perfLog().string()}), environment(), log());
  ASSERT_TRUE(app_->started());
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ready") > 0; })) << readFile(log());
  Child second = start({"quorvel-dev://settings"}, root() / "second.log");
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
  const std::string window = tools().waitForWindow("设置");
  ASSERT_FALSE(window.empty()) << readFile(log());
  ASSERT_TRUE(widgets().showing("settings.nav.general"));

  // The window manager lists what it lets the user do with the window.
  std::string actions;
  ASSERT_TRUE(waitFor([&] {
    actions = tools().run({"xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    return actions.find("_NET_WM_ACTION_CLOSE") != std::string::npos;
  })) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
  const auto motif = motifHints(window);
  ASSERT_TRUE(motif);
  EXPECT_EQ(motif->functions & (kMinimiseFunction | kMaximiseFunction | kCloseFunction),
            kMinimiseFunction | kCloseFunction);
  EXPECT_EQ(motif->decorations & (kMinimiseButton | kMaximiseButton), kMinimiseButton);
  const std::string hints = tools().run({"xprop", "-id", window, "WM_NORMAL_HINTS"});
  EXPECT_NE(hints.find("minimum size: 720 by 520"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 720 by 520"), std::string::npos) << hints;

  // Asked for 1300 × 900, as a stretch of its edge would, it keeps its size. A move asked for after it shows that
  // the window manager has dealt with both requests: it handles a window's requests in order.
  const auto geometry = [&] { return tools().run({"xwininfo", "-id", window}); };
  const auto left = [&] {
    const std::string text = geometry();
    const auto at = text.find("Absolute upper-left X:");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 22));
  };
  const int before = left();
  ASSERT_GE(before, 0) << geometry();
  tools().xdotool({"windowsize", window, "1300", "900"});
  tools().xdotool({"windowmove", window, std::to_string(before + 40), "60"});
  ASSERT_TRUE(waitFor([&] { return left() != before; })) << geometry();
  const std::string after = geometry();
  EXPECT_NE(after.find("Width: 720"), std::string::npos) << after;
  EXPECT_NE(after.find("Height: 520"), std::string::npos) << after;
  EXPECT_TRUE(fs::exists(tools().screenshot(fs::path("settings") / "fixed-size-e2e.png")));

  app_->terminate();
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
}

// Onboarding, on a first start, is of fixed size too, and asks only to be closed: neither minimised nor maximised.
// Openbox honours the fixed size (no resizing, no maximising) but keeps minimising for every window, whatever the
// window asks.
TEST_F(SettingsAppsEndToEnd, OnboardingOnlyCloses) {
  app_.emplace(quorvel({"--no-open", "--perf-log", perfLog().string()}), environment(), log());
  ASSERT_TRUE(app_->started());
  const std::string window = tools().waitForWindow("欢迎");
  ASSERT_FALSE(window.empty()) << readFile(log());
  std::string actions;
  ASSERT_TRUE(waitFor([&] {
    actions = tools().run({"xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    return actions.find("_NET_WM_ACTION_CLOSE") != std::string::npos;
  })) << actions;
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"})
    EXPECT_EQ(actions.find(action), std::string::npos) << action << " in " << actions;
  const auto motif = motifHints(window);
  ASSERT_TRUE(motif);
  EXPECT_EQ(motif->functions & (kMinimiseFunction | kMaximiseFunction | kCloseFunction), kCloseFunction);
  EXPECT_EQ(motif->decorations & (kMinimiseButton | kMaximiseButton), 0u);
  const std::string hints = tools().run({"xprop", "-id", window, "WM_NORMAL_HINTS"});
  EXPECT_NE(hints.find("maximum size: 560 by 440"), std::string::npos) << hints;

  app_->terminate();
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
