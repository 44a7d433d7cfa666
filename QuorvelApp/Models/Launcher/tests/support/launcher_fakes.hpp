/*
 * Test support that lets the launcher controller run without any real user interface. Test calls
 * go through Launcher into the controller, which drives FakeSurface and the other fakes; these
 * keep plain public state that the test reads back or sets beforehand. A test may change the
 * fields first, then calls build() once, and only then uses the helpers that go through the
 * controller. Until build() has run, the engine handle, router and controller are null.
 */
#pragma once
// Recording stand-ins for the launcher's views and ports, and a fixture that builds a controller over the fake
// engine, the manual main queue, a fake clock and a router over fake windows.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/launcher/launcher_controller.hpp"
#include "quorvel_app/launcher/testing/fake_ports.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/fake_window_factory.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/recording_log_sink.hpp"

namespace quorvel_app::launcher::testing {

// Holds the panel's state as plain values and calls back only from insertText(); the setters stay
// silent. A test may write the fields directly to imitate the user or the system, for example by
// clearing key.
class FakeSurface : public LauncherSurface {
 public:
  void setEvents(std::weak_ptr<LauncherEvents> e) override { events = std::move(e); }
  bool isVisible() const override { return visible; }
  bool isKey() const override { return key; }
  Rect frame() const override { return frameValue; }
  void setFrame(const Rect& f) override { frameValue = f; }
  bool prefersReducedMotion() const override { return reducedMotion; }
  void setAlpha(double a) override { alpha = a; }
  // The fade jumps to its final alpha but does not finish by itself: done is kept in fadeDone, so
  // a test decides when the end arrives, or whether it does.
  void fadeIn(double seconds, std::function<void()> done) override {
    fadeSeconds.push_back(seconds);
    alpha = 1;
    fadeDone = std::move(done);
  }
  // Showing, becoming key and focusing happen together, so the count also reveals a second
  // present() on a panel that was already visible.
  void present(Field f) override {
    visible = key = true;
    focused = f;
    ++presentCount;
  }
  // The focused field is left as it was; only visible and key are reset.
  void orderOut() override {
    visible = key = false;
    ++orderOutCount;
  }
  void displayNow() override { ++displayCount; }
  void setAppearance(Appearance a) override { appearance = a; }
  void applyLayout(const PanelLayout& l) override { layout = l; }
  void ensureSearchIcon() override { searchIcon = true; }
  std::optional<TintGeometry> tintGeometry() const override { return tint; }
  std::string searchText() const override { return search; }
  // Sets the text without reporting a change, unlike insertText(), so the controller can call it
  // without starting a search through its own event.
  void setSearchText(const std::string& t) override {
    search = t;
    caret = utf16(t);
  }
  void setSearchFieldHidden(bool h) override { searchHidden = h; }
  void moveSearchCaretToEnd() override {
    caret = utf16(search);
    selectionLength = 0;
  }
  // The selection is stored as a start and a length, so selecting everything puts the caret at 0.
  void selectAllSearchText() override {
    caret = 0;
    selectionLength = utf16(search);
  }
  // The argument field is simplified: no composition, no selection, and the caret at the end. Only
  // the search field's caret and selection can be set by a test.
  FieldState fieldState(Field f) const override {
    if (f == Field::arguments) return {false, utf16(args), 0, utf16(args)};
    return {markedText, caret, selectionLength, utf16(search)};
  }
  std::optional<Field> focusedField() const override { return focused; }
  void focus(Field f) override { focused = f; }
  void copySelection(Field f) override { copied.push_back(f); }
  void insertText(Field f, const std::string& t) override;
  void clearUndo() override { ++undoClears; }
  // The arguments are emptied on opening and on closing, so text meant for one item cannot reach
  // the next.
  void showArgumentBar(const std::string& title) override {
    argumentTitle = title;
    args.clear();
  }
  void hideArgumentBar() override {
    argumentTitle.reset();
    args.clear();
  }
  std::string argumentText() const override { return args; }
  void warmUpRows(int count) override { warmedRows = count; }
  // The counter rises even when the same list comes again, which lets a test prove that no refresh
  // took place.
  void updateList(const std::vector<Item>& items, std::int64_t maxResults, int selected) override {
    listItems = items;
    listMax = maxResults;
    selectedRow = selected;
    ++updates;
  }
  void selectRow(int row) override { selectedRow = row; }
  void setShowsActionHint(bool s) override { showsHint = s; }
  void refreshRunning() override { ++runningRefreshes; }
  // Returns at once with the prepared choice, where a real menu would wait for the user.
  // menuChoice stays set, so a later menu gives the same answer until a test changes it.
  std::optional<ItemAction> runActionsMenu(int row, const std::vector<ActionMenuEntry>& entries) override {
    menuRow = row;
    menuEntries = entries;
    ++menuCount;
    return menuChoice;
  }
  void showInfoBar(const std::string& m) override { infoBar = m; }
  void hideInfoBar() override { infoBar.reset(); }
  void showToast(const std::string& t) override { toast = t; }
  void hideToast() override { toast.reset(); }

  static std::size_t utf16(const std::string& s);

  // Weak, so the surface does not keep its listener alive; insertText() has to lock it first.
  std::weak_ptr<LauncherEvents> events;
  bool visible = false, key = false, reducedMotion = false, searchIcon = false, searchHidden = false;
  bool markedText = false, showsHint = false;
  Rect frameValue{0, 0, 680, 56};
  double alpha = 1;
  std::vector<double> fadeSeconds;
  std::function<void()> fadeDone;
  int presentCount = 0, orderOutCount = 0, displayCount = 0, undoClears = 0, updates = 0, runningRefreshes = 0;
  int menuCount = 0, warmedRows = -1;
  std::optional<Field> focused;
  std::optional<Appearance> appearance;
  PanelLayout layout;
  std::optional<TintGeometry> tint;
  std::string search, args;
  // Both count UTF-16 units, not bytes: after "音乐" the caret is at 2, while the string has six
  // bytes.
  std::size_t caret = 0, selectionLength = 0;
  std::vector<Field> copied;
  std::optional<std::string> argumentTitle;
  std::vector<Item> listItems;
  std::int64_t listMax = 0;
  // -1 means that no row has been reported yet, which differs from row 0 being selected.
  int selectedRow = -1;
  std::optional<int> menuRow;
  std::vector<ActionMenuEntry> menuEntries;
  // Empty stands for a menu closed without a choice.
  std::optional<ItemAction> menuChoice;
  std::optional<std::string> infoBar, toast;
};

// One search result as the engine writes it.
nlohmann::json itemJson(const std::string& key, const std::string& kind, const std::string& title,
                        nlohmann::json extra = nlohmann::json::object());

// Owns every fake and the controller under test. Several members are handed over as raw pointers
// or references, so the order of declaration below is also the order of lifetimes.
struct Launcher {
  Launcher();
  ~Launcher();

  // Scripts the engine's search answer.
  void answer(const std::vector<nlohmann::json>& items);
  // Types into the search field (a change reported by the field).
  void type(const std::string& text);
  // The result tells whether the controller handled the key; false leaves it to the field.
  bool command(FieldCommand c, bool repeat = false) { return controller->fieldCommand(c, repeat); }
  // exactlyCommand is false when other modifiers are held too, which the controller treats as a
  // different shortcut.
  bool cmd(const std::string& key, bool exactlyCommand = true) {
    return controller->keyEquivalent({key, exactlyCommand});
  }
  // The routes of the windows the router built, in order.
  std::vector<AppWindow> routes() const;
  std::vector<std::string> perfEvents() const;
  std::vector<quorvel_app::testing::FakeEngine::Call> callsOf(const std::string& method) const {
    return engine.callsOf(method);
  }

  quorvel_app::testing::FakeEngine engine;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> mainQueue =
      std::make_shared<quorvel_app::testing::ManualMainQueue>();
  // Serves as both clock and timers for the controller, so one fake time drives both.
  quorvel_app::testing::FakeClock clock;
  std::string perfPath;
  // Built from clock, so clock has to be declared above it.
  PerfLog perf{clock};
  std::shared_ptr<quorvel_app::testing::RecordingLogSink> sink =
      std::make_shared<quorvel_app::testing::RecordingLogSink>();
  AppLog log;
  std::shared_ptr<FakeSurface> surface = std::make_shared<FakeSurface>();
  std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  // Paste reads from this one and copy writes to clipboard; keeping them apart shows which of the
  // two the controller used.
  std::shared_ptr<FakePasteboard> pasteSource = std::make_shared<FakePasteboard>();
  std::shared_ptr<FakePasteboard> clipboard = std::make_shared<FakePasteboard>();
  std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
  std::shared_ptr<FakeSounds> sounds = std::make_shared<FakeSounds>();
  std::shared_ptr<FakeRunning> running = std::make_shared<FakeRunning>();
  std::vector<std::string> switcherLog;
  bool switcherNeeded = false;
  // Counts how often the controller asked for a switcher, whether or not it was then used.
  int switchersMade = 0;
  // Replace this before build() to hold work back; a later change does not reach the controller.
  std::shared_ptr<WorkQueue> work = std::make_shared<InlineWorkQueue>();
  std::shared_ptr<Engine> engineHandle;
  std::shared_ptr<quorvel_app::testing::FakeWindowFactory> factory =
      std::make_shared<quorvel_app::testing::FakeWindowFactory>();
  std::shared_ptr<WindowRouter> router;
  // Declared last and so released first, while the clock, logs and fakes it may point to still
  // exist.
  std::shared_ptr<LauncherController> controller;

  // Builds the controller (tests may change the fields above first).
  void build();
};

}  // namespace quorvel_app::launcher::testing
