// The real program under Xvfb, the way a user meets the editors: the hot key shows the launcher, ⌃L opens the
// command manager, a click on the command opens it in the editor, and typing the first character shows the
// unsaved-edits bar above the form, which makes room for it (every field moves down by the same amount, and a click
// aimed at a field where it now stands lands in it). "选择…" opens the Chinese file dialog, and ⌃S saves the edits
// into the library, which is read back once the program has ended. ⌃N from the
// launcher opens the quick editor, which shows its form at once. The widgets are found by their identifiers over
// AT-SPI and driven with xdotool; screenshots of each step go under the build folder. Skipped, with a message, only
// when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/skip_or_fail.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace quorvel_app::desktop_testing {
// Where an element stands on the screen, compared and printed by the expectations below.
bool operator==(const ScreenRect& a, const ScreenRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
  return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
}  // namespace quorvel_app::desktop_testing

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class EditorEndToEnd : public ProgramEndToEndTest {
 protected:
  EditorEndToEnd() : ProgramEndToEndTest("editor", Accessibility::widgetsWhenAvailable, "manager.window") {}
  void TearDown() override {
    app_.reset();
    ProgramEndToEndTest::TearDown();
  }

  // One command in the library, saved before the program starts; the program is then started and its launcher
  // shown.
  void seedAndShowTheLauncher() {
    const auto seeded = seedFolderCommand(dataDir(), "qvdocs", "项目文档", root() / "docs");
    ASSERT_TRUE(seeded) << seeded.error();
    startAndShowTheLauncher(app_, log());
  }
  void endProgram() {
    ASSERT_EQ(::kill(app_->pid(), SIGTERM), 0);
    EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
  }
  fs::path log() const { return root() / "quorvel.log"; }

  fs::path screenshot(const std::string& name, const std::string& windowId) const {
    const fs::path shot = tools().screenshot(fs::path("manager") / (name + ".png"), windowId);
    EXPECT_TRUE(fs::exists(shot)) << name;
    return shot;
  }
  // The mean brightness of a picture, 0 (black) to 1 (white).
  static double brightness(const fs::path& shot) {
    const QImage image(QString::fromStdString(shot.string()));
    if (image.isNull()) return 0;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (255.0 * image.width() * image.height());
  }

  std::optional<Child> app_;
};

TEST_F(EditorEndToEnd, TheUnsavedBarTakesRoomOnlyWhileItShowsAndThePickerSpeaksChinese) {
  if (!accessible()) {
    QUORVEL_SKIP_OR_FAIL_IN_CI("the accessibility bus cannot start here; the end-to-end test reads over it");
  }
  ASSERT_TRUE(readsWidgets()) << kReaderNotConnected;
  seedAndShowTheLauncher();
  if (HasFatalFailure()) return;

  // ⌃L opens the command manager.
  tools().xdotool({"key", "ctrl+l"});
  const std::string manager = tools().waitForWindow("命令管理器");
  ASSERT_FALSE(manager.empty()) << readFile(log());
  tools().xdotool({"windowfocus", "--sync", manager});

  // The command's row is the first of the list.
  const auto list = widgets().showing("manager.list");
  ASSERT_TRUE(list) << readFile(log());
  tools().clickAt(list->extents.x + list->extents.width / 2, list->extents.y + 20);
  ASSERT_TRUE(widgets().textBecomes("manager.editor.alias", "qvdocs")) << readFile(log());

  const std::vector<std::string> fields{
      "manager.editor.alias",      "manager.editor.extraAliases", "manager.editor.title",  "manager.editor.target",
      "manager.editor.pickTarget", "manager.editor.category",     "manager.editor.enabled"};
  auto positions = [&] {
    std::map<std::string, ScreenRect> at;
    for (const auto& field : fields)
      if (auto found = widgets().find(field)) at[field] = found->extents;
    return at;
  };
  const auto before = positions();
  for (const auto& field : fields) ASSERT_TRUE(before.contains(field)) << field << " does not show";
  EXPECT_FALSE(widgets().find("manager.editor.unsaved"));
  screenshot("editor-e2e-1-before-first-keystroke", manager);

  // The first keystroke into the title shows the unsaved-edits bar...
  ASSERT_TRUE(widgets().click("manager.editor.title"));
  tools().xdotool({"type", "--delay", "40", "x"});
  ASSERT_TRUE(widgets().textBecomes("manager.editor.title", "项目文档x")) << readFile(log());
  ASSERT_TRUE(widgets().showing("manager.editor.unsaved"));
  screenshot("editor-e2e-2-after-first-keystroke", manager);
  // ...above the rows, which all move down by its room; a click aimed at the category where it now stands lands in it.
  const auto after = positions();
  const int shift = after.at("manager.editor.alias").y - before.at("manager.editor.alias").y;
  EXPECT_GT(shift, 0) << "the bar is shown above the rows";
  // (The form may now need its scroll bar, which narrows the rows; how far they moved down is what counts.)
  for (const auto& field : fields) EXPECT_EQ(after.at(field).y, before.at(field).y + shift) << field;
  const ScreenRect category = after.at("manager.editor.category");
  tools().clickAt(category.centreX(), category.centreY());
  tools().xdotool({"type", "--delay", "40", "work"});
  EXPECT_TRUE(widgets().textBecomes("manager.editor.category", "work")) << readFile(log());

  // "选择…" beside the target opens the file dialog, in Chinese: Qt's own words in it, its back button and the
  // computer among the places, are Chinese too.
  ASSERT_TRUE(widgets().click("manager.editor.pickTarget"));
  const std::string picker = tools().waitForWindow("选择文件或文件夹");
  ASSERT_FALSE(picker.empty()) << readFile(log());
  const AccessibilityReader anywhere(sandbox().accessibilityBus());
  EXPECT_TRUE(waitFor([&] { return anywhere.find("后退").has_value(); })) << "the dialog's back button is not 后退";
  EXPECT_TRUE(waitFor([&] { return anywhere.find("计算机").has_value(); })) << "the dialog's places lack 计算机";
  screenshot("editor-e2e-3-file-dialog", picker);
  tools().xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return tools().visibleWindow("选择文件或文件夹").empty(); }));

  // Saved with ⌃S: the bar goes with its room, and the library holds the edited command.
  tools().xdotool({"windowfocus", "--sync", manager});
  tools().xdotool({"key", "ctrl+s"});
  EXPECT_TRUE(waitFor([&] { return !widgets().find("manager.editor.unsaved"); })) << readFile(log());
  EXPECT_TRUE(waitFor([&] { return positions() == before; })) << "the rows go back up to where they were";
  endProgram();
  const auto commands = libraryCommands(dataDir());
  ASSERT_TRUE(commands) << commands.error();
  ASSERT_EQ(commands->size(), 1u) << commands->dump();
  EXPECT_EQ((*commands)[0].value("alias", ""), "qvdocs");
  EXPECT_EQ((*commands)[0].value("title", ""), "项目文档x");
  EXPECT_EQ((*commands)[0].value("category", ""), "work");
}

// The quick editor paints its form as soon as its window shows: a picture taken right after it maps is not black.
TEST_F(EditorEndToEnd, TheQuickEditorShowsItsFormAtOnce) {
  seedAndShowTheLauncher();
  if (HasFatalFailure()) return;
  tools().xdotool({"key", "ctrl+n"});
  const std::string quick = tools().waitForWindow("新建命令");
  ASSERT_FALSE(quick.empty()) << readFile(log());
  const fs::path shot = screenshot("quick-editor-e2e-first-show", quick);
  EXPECT_GT(brightness(shot), 0.5) << "the quick editor was not painted when it showed: " << shot;
  endProgram();
}

}  // namespace
