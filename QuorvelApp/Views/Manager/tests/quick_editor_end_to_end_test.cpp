// The real program under openbox, the way a keyboard user meets the quick editor: the hot key shows the launcher,
// ⌃N opens the quick editor, and what is typed as soon as the window has the keyboard lands in its alias. The alias
// is read over AT-SPI; a screenshot goes under the build folder. Skipped, with a message, only when Xvfb or the
// accessibility bus cannot start (under CI a missing bus fails).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QColor>
#include <QImage>

#include "openbox_desktop.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/skip_or_fail.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {
namespace fs = std::filesystem;
using namespace quorvel_app::desktop_testing;

class QuickEditorEndToEnd : public OpenboxEndToEndTest {
 protected:
  QuickEditorEndToEnd()
      : OpenboxEndToEndTest("quick-editor", Accessibility::widgetsWhenAvailable, "quickEditor.window") {}

  // Waits until the launcher, the program's one showing window, has the keyboard, so that ⌃N reaches it.
  bool launcherHasTheKeyboard() const {
    std::string panel;
    return waitFor([&] {
             const auto shown = tools().visibleWindows(app_->pid());
             if (shown.size() != 1) return false;
             panel = shown.front();
             return true;
           }) &&
           tools().waitForKeyboard(panel);
  }
};

TEST_F(QuickEditorEndToEnd, WhatIsTypedRightAfterCtrlNLandsInTheAlias) {
  if (!accessible()) {
    QUORVEL_SKIP_OR_FAIL_IN_CI("the accessibility bus cannot start here; the end-to-end test reads over it");
  }
  ASSERT_TRUE(readsWidgets()) << kReaderNotConnected;
  startAndShowTheLauncher(app_, log());
  if (HasFatalFailure()) return;

  tools().xdotool({"key", "ctrl+n"});
  const std::string quick = tools().waitForWindow("新建命令");
  ASSERT_FALSE(quick.empty()) << readFile(log());
  ASSERT_TRUE(waitFor([&] { return activeWindow(tools()) == quick; }))
      << "the window manager gave the quick editor no keyboard";
  ASSERT_TRUE(widgets().showing("quickEditor.alias")) << readFile(log());

  tools().xdotool({"type", "--delay", "40", "qvnew"});
  EXPECT_TRUE(widgets().textBecomes("quickEditor.alias", "qvnew")) << readFile(log());
  EXPECT_TRUE(fs::exists(tools().screenshot(fs::path("manager") / "quick-editor-e2e-typed.png", quick)));
}

// Tab hands the keyboard from the alias to the name, and only the name is ringed then, though the pointer rests on
// the alias: also in the editor's second opening, and after the window manager has iconified the window and shown
// it again. The rings are read from pictures of the screen at the fields' leading edges.
TEST_F(QuickEditorEndToEnd, TabLeavesOneRing) {
  if (!accessible()) {
    QUORVEL_SKIP_OR_FAIL_IN_CI("the accessibility bus cannot start here; the end-to-end test reads over it");
  }
  ASSERT_TRUE(readsWidgets()) << kReaderNotConnected;
  startAndShowTheLauncher(app_, log());
  if (HasFatalFailure()) return;
  // The first opening, closed with Escape; the launcher again, and the second opening.
  ASSERT_TRUE(launcherHasTheKeyboard()) << readFile(log());
  tools().xdotool({"key", "ctrl+n"});
  std::string quick = tools().waitForWindow("新建命令");
  ASSERT_FALSE(quick.empty()) << readFile(log());
  ASSERT_TRUE(tools().waitForKeyboard(quick));
  tools().xdotool({"key", "Escape"});
  ASSERT_TRUE(waitFor([&] { return tools().visibleWindow("新建命令").empty(); }));
  tools().xdotool({"key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "shown") > 1; })) << readFile(log());
  ASSERT_TRUE(launcherHasTheKeyboard()) << readFile(log());
  tools().xdotool({"key", "ctrl+n"});
  quick = tools().waitForWindow("新建命令");
  ASSERT_FALSE(quick.empty()) << readFile(log());
  ASSERT_TRUE(tools().waitForKeyboard(quick));
  ASSERT_TRUE(widgets().showing("quickEditor.alias")) << readFile(log());
  tools().xdotool({"type", "--delay", "40", "qv"});
  ASSERT_TRUE(widgets().textBecomes("quickEditor.alias", "qv")) << readFile(log());
  const auto alias = widgets().find("quickEditor.alias");
  ASSERT_TRUE(alias);
  tools().xdotool({"mousemove", std::to_string(alias->extents.centreX()), std::to_string(alias->extents.centreY())});
  tools().xdotool({"key", "Tab"});
  ASSERT_TRUE(waitFor([&] {
    auto title = widgets().find("quickEditor.title");
    return title && title->focused;
  })) << readFile(log());

  // Whether the field's leading edge, in a picture of the whole screen, is drawn in the ring's blue.
  auto ringed = [&](const std::string& name, const std::string& picture) {
    const auto field = widgets().find(name);
    const QImage shot(QString::fromStdString(tools().screenshot(fs::path("manager") / picture).string()));
    if (!field || shot.isNull()) return false;
    const QColor edge = shot.pixelColor(field->extents.x, field->extents.centreY());
    return edge.blue() - edge.red() > 80;
  };
  EXPECT_TRUE(waitFor([&] { return ringed("quickEditor.title", "quick-editor-e2e-tab.png"); }));
  EXPECT_FALSE(ringed("quickEditor.alias", "quick-editor-e2e-tab.png")) << "a second ring on the alias";

  tools().xdotool({"windowminimize", "--sync", quick});
  tools().xdotool({"windowactivate", "--sync", quick});
  ASSERT_TRUE(tools().waitForKeyboard(quick));
  EXPECT_TRUE(waitFor([&] { return ringed("quickEditor.title", "quick-editor-e2e-tab-restored.png"); }));
  EXPECT_FALSE(ringed("quickEditor.alias", "quick-editor-e2e-tab-restored.png")) << "a second ring on the alias";
}

}  // namespace
