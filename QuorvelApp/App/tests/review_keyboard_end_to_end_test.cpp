// The real program on openbox under Xvfb, by the keyboard alone: an import whose first command clashes with one in the
// library opens the review; Tab reaches the resolution, → chooses the next one and the keyboard stays on the bar,
// Shift+Tab goes back to the list, ↓ reads the next row, Space unticks it, and 添加 applies. The library then holds
// what was chosen. And the recovery window, which the program opens on a damaged library, has a fixed size and
// only a close button. Saves screenshots. Skipped, with a message, only when Xvfb or the buses cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "openbox_desktop.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class ReviewKeyboardEndToEnd : public OpenboxEndToEndTest {
 protected:
  ReviewKeyboardEndToEnd() : OpenboxEndToEndTest("review-keys", Accessibility::widgets) {}

  // Whether `name` has the keyboard, once the key sent last has arrived.
  bool focusOn(const std::string& name) const {
    return waitFor([&] {
      const auto element = widgets().find(name);
      return element && element->focused;
    });
  }
  std::string describeRows() const {
    std::string out;
    for (const char* name : {"review.list.row.0", "review.list.row.1"}) {
      const auto row = widgets().find(name);
      out += std::string(name) + ": " + (row ? row->role + " [" + row->description + "]" : "none") + "; ";
    }
    return out;
  }
  std::string describeFocus(const std::vector<std::string>& names) const {
    std::string out = "the keyboard is on none of";
    for (const auto& name : names) out += " " + name;
    return out + "; " + readFile(log());
  }
  // Presses `key` until `name` has the keyboard, at most `times` times.
  bool keyUntilFocusOn(const std::string& key, const std::string& name, int times) const {
    for (int i = 0; i < times; ++i) {
      const auto element = widgets().find(name);
      if (element && element->focused) return true;
      const std::string before = focusedAmong();
      tools().xdotool({"key", key});
      // The next key only once this one has moved the keyboard.
      if (!waitFor([&] { return focusedAmong() != before; }, 5s)) return false;
    }
    return focusOn(name);
  }
  // The name of the review window's control with the keyboard, among those a walk passes.
  std::string focusedAmong() const {
    for (const char* name : {"review.mode.merge",
                             "review.mode.replace_all",
                             "review.filter.all",
                             "review.filter.ready",
                             "review.filter.conflict",
                             "review.filter.blocked",
                             "review.search",
                             "review.selectAll",
                             "review.batch.skip",
                             "review.batch.overwrite",
                             "review.batch.keepBoth",
                             "review.batch.remove",
                             "review.list",
                             "review.detail.alias",
                             "review.detail.title",
                             "review.detail.target",
                             "review.detail.category",
                             "review.detail.save",
                             "review.detail.resolution.skip",
                             "review.detail.resolution.overwrite",
                             "review.detail.resolution.keep_both",
                             "review.cancel",
                             "review.apply"}) {
      const auto element = widgets().find(name);
      if (element && element->focused) return name;
    }
    return {};
  }
};

TEST_F(ReviewKeyboardEndToEnd, AResolutionIsChosenByArrowAndTheNextRowReadByArrow) {
  const fs::path folder = root() / "Old";
  ASSERT_TRUE(seedFolderCommand(dataDir(), "term", "旧终端", folder));
  const fs::path file = root() / "commands.json";
  writeCommandExport(file, {"term", "mail"});

  Child app = start({"--test-hotkey", "--no-open", "--debug-import", file.string()}, log());
  const std::string window = tools().waitForWindow("审核要添加的命令");
  ASSERT_FALSE(window.empty()) << readFile(log());
  ASSERT_TRUE(tools().waitForKeyboard(window)) << readFile(log());
  const auto resolutionIs = [&](const std::string& resolution) {
    return waitFor([&] {
      const auto row = widgets().find("review.list.row.0");
      return row && row->description == "conflict|" + resolution + "|term";
    });
  };
  ASSERT_TRUE(resolutionIs("skip")) << describeRows() << readFile(log());
  tools().screenshot("windows/end-to-end-review-opened.png");

  // The first row is current as the window opens. Tab runs through its detail's fields to its resolution (the
  // disabled 应用修改 is no stop); → and → again choose the next resolutions, which the engine stores for the row,
  // so the keyboard stayed on the bar; Tab then goes on to 取消.
  ASSERT_TRUE(keyUntilFocusOn("Tab", "review.detail.category", 30)) << focusedAmong() << readFile(log());
  tools().xdotool({"key", "Tab"});
  ASSERT_TRUE(waitFor([&] { return focusedAmong().empty(); })) << focusedAmong();
  tools().xdotool({"key", "Right"});
  ASSERT_TRUE(resolutionIs("overwrite")) << widgets().find("review.list.row.0")->description << readFile(log());
  tools().screenshot("windows/end-to-end-review-resolution-by-arrow.png");
  tools().xdotool({"key", "Right"});
  ASSERT_TRUE(resolutionIs("keep_both")) << widgets().find("review.list.row.0")->description << readFile(log());
  tools().xdotool({"key", "Tab"});
  EXPECT_TRUE(focusOn("review.cancel")) << focusedAmong();

  // Back to the list, whose ↓ makes the next row current: the detail reads it; Space unticks it.
  ASSERT_TRUE(keyUntilFocusOn("shift+Tab", "review.list", 8)) << focusedAmong();
  tools().xdotool({"key", "Down"});
  ASSERT_TRUE(waitFor([&] {
    const auto alias = widgets().find("review.detail.alias");
    return alias && alias->text == "mail";
  })) << readFile(log());
  EXPECT_TRUE(focusOn("review.list")) << focusedAmong();
  tools().screenshot("windows/end-to-end-review-next-row-by-arrow.png");
  tools().xdotool({"key", "space"});
  ASSERT_TRUE(waitFor([&] {
    const auto box = widgets().find("review.row.1.checked");
    return box && !box->checked;
  })) << readFile(log());

  // Tab on to 添加 and Space: nothing is overwritten, so it applies at once.
  ASSERT_TRUE(keyUntilFocusOn("Tab", "review.apply", 12)) << focusedAmong();
  tools().xdotool({"key", "space"});
  ASSERT_TRUE(waitFor([&] { return tools().visibleWindow("审核要添加的命令").empty(); })) << readFile(log());
  app.terminate();
  ASSERT_EQ(app.wait(20s), std::optional(0)) << readFile(log());

  const auto saved = libraryCommands(dataDir());
  ASSERT_TRUE(saved) << saved.error();
  std::vector<std::string> aliases;
  for (const auto& command : *saved) aliases.push_back(command.value("alias", ""));
  EXPECT_EQ(std::count(aliases.begin(), aliases.end(), "mail"), 0) << "the unticked row was added";
  EXPECT_EQ(saved->size(), 2u) << "the library's term and the imported one beside it: " << saved->dump();
}

// Opened on a damaged library: the window tells the window manager that its size is fixed, and the window manager
// offers no resize, no maximise and no minimise for it.
TEST_F(ReviewKeyboardEndToEnd, TheRecoveryWindowHasAFixedSizeAndOnlyACloseButton) {
  ASSERT_TRUE(seedFolderCommand(dataDir(), "term", "终端", root() / "Term"));
  fs::create_directories(dataDir() / "backups");
  fs::copy_file(dataDir() / "quorvel.db", dataDir() / "backups" / "quorvel-20261226-080000.db");
  for (const char* sidecar : {"quorvel.db-wal", "quorvel.db-shm"}) fs::remove(dataDir() / sidecar);
  std::ofstream(dataDir() / "quorvel.db", std::ios::trunc) << "this is not a database";

  Child app = start({"--test-hotkey", "--no-open"}, log());
  const std::string window = tools().waitForWindow("恢复命令库");
  ASSERT_FALSE(window.empty()) << readFile(log());
  std::string actions;
  ASSERT_TRUE(waitFor([&] {
    actions = tools().run({"xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    return actions.find("_NET_WM_ACTION_CLOSE") != std::string::npos;
  })) << actions;
  // (openbox keeps its own minimise whatever a window asks.)
  for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
    EXPECT_EQ(actions.find(action), std::string::npos) << action << " in " << actions;
  // The Motif hints: no minimise or maximise among the functions or the title bar's buttons.
  unsigned flags = 0, functions = 0, decorations = 0;
  const std::string motif = tools().run({"xprop", "-id", window, "_MOTIF_WM_HINTS"});
  const int read =
      std::sscanf(motif.c_str(), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = %x, %x, %x", &flags, &functions, &decorations);
  ASSERT_EQ(read, 3) << motif;
  EXPECT_EQ(flags & 0x3u, 0x3u) << motif;
  EXPECT_EQ(functions & 0x19u, 0u) << motif;
  EXPECT_EQ(decorations & 0x61u, 0u) << motif;
  const std::string hints = tools().run({"xprop", "-id", window, "WM_NORMAL_HINTS"});
  EXPECT_NE(hints.find("program specified minimum size: 560 by 400"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 560 by 400"), std::string::npos) << hints;
  tools().screenshot("windows/end-to-end-recovery-window.png");
  app.terminate();
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
