// The real program under Xvfb, the way a user meets the editors: the hot key shows the launcher, ⌃L opens the
// command manager, a click on the command opens it in the editor, and typing the first character must move no
// field away from under the pointer (the next click lands in the field aimed at). "选择…" opens the Chinese file
// dialog. ⌃N from the launcher opens the quick editor, which shows its form at once. The widgets are found by their
// identifiers over AT-SPI and driven with xdotool; screenshots of each step go under the build folder. Skipped,
// with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <nlohmann/json.hpp>

#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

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
using nlohmann::json;
using quorvel_app::desktop_testing::AccessibilityReader;
using quorvel_app::desktop_testing::AccessibleElement;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::fileHas;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::ScreenRect;
using quorvel_app::desktop_testing::waitFor;

const fs::path kBundle = fs::path(QUORVEL_BINARY_DIR) / "Quorvel.app";

class EditorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-editor-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    display_ = sandbox_->display();
    accessible_ = !display_.empty() && sandbox_->startAccessibility();
    if (accessible_) reader_.emplace(sandbox_->accessibilityBus());
  }
  void TearDown() override {
    reader_.reset();
    sandbox_.reset();
  }

  // One command in the library, saved through the engine before the program starts.
  void seedLibrary() {
    auto queue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
    quorvel_app::EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = (root_ / "data").string();
    config.noOpen = true;
    config.resourcesDir = (kBundle / "Contents/Resources").string();
    auto engine = quorvel_app::Engine::open(config, quorvel_app::realEngineFunctions(), queue);
    ASSERT_TRUE(engine) << engine.error().text();
    fs::create_directories(root_ / "docs");
    const json command{{"id", 0},          {"alias", "qvdocs"},  {"title", "项目文档"},
                       {"target", (root_ / "docs").string()},   {"kind", "open"},
                       {"enabled", true},  {"revision", 0},      {"command_type", "path"}};
    auto saved = (*engine)->callJSON("commands.save", json{{"command", command}});
    (*engine)->close();
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_TRUE(json::parse(*saved).value("ok", false)) << *saved;
  }
  void startProgram() {
    app_.emplace(std::vector<std::string>{(kBundle / "Contents/MacOS/Quorvel").string(), "--data-dir",
                                          (root_ / "data").string(), "--test-hotkey", "--no-open", "--perf-log",
                                          (root_ / "perf.jsonl").string()},
                 sandbox_->environment(), log());
    ASSERT_TRUE(app_->started());
    ASSERT_TRUE(waitFor([&] { return fileHas(root_ / "perf.jsonl", "{\"event\":\"ready\""); })) << readFile(log());
    ASSERT_TRUE(waitFor([&] { return fileHas(log(), "hotkey registered"); })) << readFile(log());
  }
  void endProgram() {
    ASSERT_EQ(::kill(app_->pid(), SIGTERM), 0);
    EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
  }
  fs::path log() const { return root_ / "quorvel.log"; }

  std::string run(const std::vector<std::string>& argv) const {
    const fs::path out = root_ / "tool.out";
    fs::remove(out);  // the child appends to it
    Child tool(argv, sandbox_->environment(), out);
    tool.wait(15s);
    return readFile(out);
  }
  std::string xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  // The id of the visible window with that title, or "".
  std::string window(const std::string& title) const {
    std::string found = xdotool({"search", "--onlyvisible", "--name", title});
    found = found.substr(0, found.find('\n'));
    found.erase(std::remove_if(found.begin(), found.end(), [](char c) { return c < '0' || c > '9'; }), found.end());
    return found;
  }
  std::string waitForWindow(const std::string& title) const {
    std::string id;
    waitFor([&] { return !(id = window(title)).empty(); });
    return id;
  }

  std::optional<AccessibleElement> element(const std::string& name, const std::string& within) const {
    return reader_->find(name, within);
  }
  std::optional<AccessibleElement> showing(const std::string& name, const std::string& within) const {
    std::optional<AccessibleElement> found;
    waitFor([&] { return (found = element(name, within)).has_value(); });
    return found;
  }
  void clickAt(int x, int y) const {
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  bool click(const std::string& name, const std::string& within) const {
    const auto target = showing(name, within);
    if (!target) return false;
    clickAt(target->extents.centreX(), target->extents.centreY());
    return true;
  }
  bool textBecomes(const std::string& name, const std::string& within, const std::string& text) const {
    return waitFor([&] {
      const auto field = element(name, within);
      return field && field->text == text;
    });
  }

  fs::path screenshot(const std::string& name, const std::string& windowId = "root") const {
    fs::create_directories(fs::path(QUORVEL_BINARY_DIR) / "screenshots" / "manager");
    const fs::path shot = fs::path(QUORVEL_BINARY_DIR) / "screenshots" / "manager" / (name + ".png");
    fs::remove(shot);
    run({"import", "-window", windowId, shot.string()});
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

  std::optional<DesktopSandbox> sandbox_;
  std::optional<AccessibilityReader> reader_;
  std::optional<Child> app_;
  fs::path root_;
  std::string display_;
  bool accessible_ = false;
};

TEST_F(EditorEndToEnd, TheFirstKeystrokeMovesNoFieldAndThePickerSpeaksChinese) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  if (!accessible_) GTEST_SKIP() << "the accessibility bus cannot start here; the end-to-end test reads over it";
  ASSERT_TRUE(reader_->ready()) << "libatspi serves one accessibility bus per process: the run cannot repeat in it";
  seedLibrary();
  startProgram();

  // ⌃⌥⌘Y shows the launcher; ⌃L opens the command manager.
  xdotool({"key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return fileHas(root_ / "perf.jsonl", "{\"event\":\"shown\""); })) << readFile(log());
  xdotool({"key", "ctrl+l"});
  const std::string manager = waitForWindow("命令管理器");
  ASSERT_FALSE(manager.empty()) << readFile(log());
  xdotool({"windowfocus", "--sync", manager});

  // The command's row is the first of the list.
  const auto list = showing("manager.list", "manager.window");
  ASSERT_TRUE(list) << readFile(log());
  clickAt(list->extents.x + list->extents.width / 2, list->extents.y + 20);
  ASSERT_TRUE(textBecomes("manager.editor.alias", "manager.window", "qvdocs")) << readFile(log());

  const std::vector<std::string> fields{"manager.editor.alias",      "manager.editor.extraAliases",
                                        "manager.editor.title",      "manager.editor.target",
                                        "manager.editor.pickTarget", "manager.editor.category",
                                        "manager.editor.enabled"};
  auto positions = [&] {
    std::map<std::string, ScreenRect> at;
    for (const auto& field : fields)
      if (auto found = element(field, "manager.window")) at[field] = found->extents;
    return at;
  };
  const auto before = positions();
  for (const auto& field : fields) ASSERT_TRUE(before.contains(field)) << field << " does not show";
  EXPECT_FALSE(element("manager.editor.unsaved", "manager.window"));
  screenshot("editor-e2e-1-before-first-keystroke", manager);

  // The first keystroke into the title shows the unsaved-edits bar...
  ASSERT_TRUE(click("manager.editor.title", "manager.window"));
  xdotool({"type", "--delay", "40", "x"});
  ASSERT_TRUE(textBecomes("manager.editor.title", "manager.window", "项目文档x")) << readFile(log());
  ASSERT_TRUE(showing("manager.editor.unsaved", "manager.window"));
  screenshot("editor-e2e-2-after-first-keystroke", manager);
  // ...and every field stays where it was, so a click aimed at the category lands in it.
  const auto after = positions();
  for (const auto& field : fields) EXPECT_EQ(after.at(field), before.at(field)) << field;
  const ScreenRect category = before.at("manager.editor.category");
  clickAt(category.centreX(), category.centreY());
  xdotool({"type", "--delay", "40", "work"});
  EXPECT_TRUE(textBecomes("manager.editor.category", "manager.window", "work")) << readFile(log());

  // "选择…" beside the target opens the file dialog, in Chinese.
  ASSERT_TRUE(click("manager.editor.pickTarget", "manager.window"));
  const std::string picker = waitForWindow("选择文件或文件夹");
  ASSERT_FALSE(picker.empty()) << readFile(log());
  screenshot("editor-e2e-3-file-dialog", picker);
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return window("选择文件或文件夹").empty(); }));

  // Saved with ⌃S: the bar goes, its room stays.
  xdotool({"windowfocus", "--sync", manager});
  xdotool({"key", "ctrl+s"});
  EXPECT_TRUE(waitFor([&] { return !element("manager.editor.unsaved", "manager.window"); })) << readFile(log());
  EXPECT_EQ(positions(), before);
  endProgram();
}

// The quick editor paints its form as soon as its window shows: a picture taken right after it maps is not black.
TEST_F(EditorEndToEnd, TheQuickEditorShowsItsFormAtOnce) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  seedLibrary();
  startProgram();
  xdotool({"key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return fileHas(root_ / "perf.jsonl", "{\"event\":\"shown\""); })) << readFile(log());
  xdotool({"key", "ctrl+n"});
  const std::string quick = waitForWindow("新建命令");
  ASSERT_FALSE(quick.empty()) << readFile(log());
  const fs::path shot = screenshot("quick-editor-e2e-first-show", quick);
  EXPECT_GT(brightness(shot), 0.5) << "the quick editor was not painted when it showed: " << shot;
  endProgram();
}

}  // namespace
