// The real program under openbox, the command manager by keyboard alone: ⌃L opens it, Tab reaches the list, ↓
// opens the first command and then the next, Return goes into its form, the title is changed and ⌃S saves it;
// then 选择, 全选 and 停用 disable every command, and the keyboard is still in the window, on 停用, so that Tab
// goes on from there. The widgets are found by their identifiers over AT-SPI (the rows by their "id|alias"), the
// library is read back once the program has ended, and a screenshot of each step goes under the build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "openbox_desktop.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/skip_or_fail.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class ManagerKeyboardEndToEnd : public OpenboxEndToEndTest {
 protected:
  ManagerKeyboardEndToEnd()
      : OpenboxEndToEndTest("manager-keyboard", Accessibility::widgetsWhenAvailable, "manager.window") {}

  // Presses Tab until `name` has the keyboard; false when it does not within `most` presses. A press whose focus
  // shows late only means another round of the window's Tab chain.
  bool tabTo(const std::string& name, int most = 40) const {
    for (int i = 0; i < most; ++i) {
      if (waitFor([&] { return focused(name); }, 700ms)) return true;
      tools().xdotool({"key", "Tab"});
    }
    return waitFor([&] { return focused(name); });
  }
  void screenshot(const std::string& name, const std::string& window) const {
    EXPECT_TRUE(fs::exists(tools().screenshot(fs::path("manager") / (name + ".png"), window))) << name;
  }
};

TEST_F(ManagerKeyboardEndToEnd, ChooseChangeSaveAndDisableAllWithTheKeyboardAlone) {
  if (!accessible()) {
    QUORVEL_SKIP_OR_FAIL_IN_CI("the accessibility bus cannot start here; the end-to-end test reads over it");
  }
  ASSERT_TRUE(readsWidgets()) << kReaderNotConnected;
  for (const auto& [alias, title] : std::vector<std::pair<std::string, std::string>>{
           {"qva", "甲文件夹"}, {"qvb", "乙文件夹"}, {"qvc", "丙文件夹"}}) {
    const auto seeded = seedFolderCommand(dataDir(), alias, title, root() / alias);
    ASSERT_TRUE(seeded) << seeded.error();
  }
  const auto listed = libraryCommands(dataDir());
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 3u);
  auto rowName = [&](std::size_t at) {
    return std::to_string((*listed)[at].value("id", std::int64_t{0})) + "|" + (*listed)[at].value("alias", "");
  };
  startAndShowTheLauncher(app_, log());
  if (HasFatalFailure()) return;

  tools().xdotool({"key", "ctrl+l"});
  const std::string manager = tools().waitForWindow("命令管理器");
  ASSERT_FALSE(manager.empty()) << readFile(log());
  ASSERT_TRUE(tools().waitForKeyboard(manager));
  ASSERT_TRUE(waitFor([&] { return focused("manager.search"); })) << "the manager opens in its search field";

  // Tab reaches the list; ↓ opens the first command, the next ↓ the second, and the row with the keyboard is the
  // open one.
  ASSERT_TRUE(tabTo("manager.list")) << readFile(log());
  tools().xdotool({"key", "Down"});
  ASSERT_TRUE(widgets().textBecomes("manager.editor.alias", (*listed)[0].value("alias", ""))) << readFile(log());
  EXPECT_TRUE(waitFor([&] { return focused(rowName(0)); })) << rowName(0) << " is not the focused row";
  tools().xdotool({"key", "Down"});
  ASSERT_TRUE(widgets().textBecomes("manager.editor.alias", (*listed)[1].value("alias", ""))) << readFile(log());
  EXPECT_TRUE(waitFor([&] { return focused(rowName(1)) && !focused(rowName(0)); }))
      << rowName(1) << " is not the focused row";
  EXPECT_TRUE(focused("manager.list"));
  screenshot("keyboard-e2e-1-second-command", manager);

  // Return goes into the form; Tab to the title, which is selected, so typing replaces it; ⌃S saves.
  tools().xdotool({"key", "Return"});
  ASSERT_TRUE(waitFor([&] { return focused("manager.editor.alias"); })) << readFile(log());
  ASSERT_TRUE(tabTo("manager.editor.title"));
  tools().xdotool({"type", "--delay", "40", "renamed"});
  ASSERT_TRUE(widgets().textBecomes("manager.editor.title", "renamed")) << readFile(log());
  ASSERT_TRUE(widgets().showing("manager.editor.unsaved"));
  screenshot("keyboard-e2e-2-changed", manager);
  tools().xdotool({"key", "ctrl+s"});
  ASSERT_TRUE(waitFor([&] { return !widgets().find("manager.editor.unsaved"); })) << readFile(log());

  // ⌃F, Tab to 选择, Space: selection mode; Tab to 全选, Space; Tab to 停用, Space: every command disabled, and the
  // keyboard comes back to 停用 when the batch is done.
  tools().xdotool({"key", "ctrl+f"});
  ASSERT_TRUE(waitFor([&] { return focused("manager.search"); }));
  ASSERT_TRUE(tabTo("manager.select.toggle"));
  tools().xdotool({"key", "space"});
  ASSERT_TRUE(widgets().showing("manager.select.all")) << readFile(log());
  ASSERT_TRUE(tabTo("manager.select.all"));
  tools().xdotool({"key", "space"});
  ASSERT_TRUE(waitFor([&] {
    auto disable = widgets().find("manager.select.disable");
    return disable && disable->enabled;
  })) << "全选 selected nothing";
  ASSERT_TRUE(tabTo("manager.select.disable"));
  tools().xdotool({"key", "space"});
  // The batch is done once its bar can be used again; the keyboard is then back on 停用 (or on the list).
  EXPECT_TRUE(waitFor([&] {
    auto all = widgets().find("manager.select.all");
    return all && all->enabled && (focused("manager.select.disable") || focused("manager.list"));
  })) << "the keyboard left the window after the batch";
  screenshot("keyboard-e2e-3-all-disabled", manager);
  tools().xdotool({"key", "Tab"});
  EXPECT_TRUE(waitFor([&] { return focused("manager.select.category") || focused("manager.select.disable"); }));

  ASSERT_EQ(::kill(app_->pid(), SIGTERM), 0);
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
  const auto commands = libraryCommands(dataDir());
  ASSERT_TRUE(commands) << commands.error();
  ASSERT_EQ(commands->size(), 3u) << commands->dump();
  for (const auto& command : *commands) {
    EXPECT_FALSE(command.value("enabled", true)) << command.dump();
    if (command.value("alias", "") == (*listed)[1].value("alias", "")) {
      EXPECT_EQ(command.value("title", ""), "renamed");
    }
  }
}

}  // namespace
