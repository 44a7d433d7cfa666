// The scripted engine comes first: Qt's `emit` keyword would otherwise rewrite its emit().
#include "support/settings_view_fixture.hpp"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/review_views/recovery_view.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/settings_views/hotkey_recorder.hpp"
#include "quorvel_app/settings_views/onboarding_view.hpp"
#include "quorvel_app/settings_views/register_windows.hpp"
#include "quorvel_app/settings_views/settings_view.hpp"
#include "quorvel_app/settings_views/windows_host.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::settings_views {
namespace {

using settings::SettingsPane;

// Clicks the sidebar entries instead of calling select(), so the entry's own connection to its
// pane is covered as well. The loop runs over the list of panes, which takes in a new pane without
// a change here.
TEST_F(SettingsWindowsTest, EveryPaneOpensFromTheSidebarAndIsPhotographed) {
  auto view = open();
  for (SettingsPane pane : settings::kSettingsPanes) {
    const std::string raw(settings::rawValue(pane));
    auto* nav = find<QAbstractButton>(*view, "settings.nav." + raw);
    ASSERT_NE(nav, nullptr) << raw;
    nav->click();
    settle();
    EXPECT_EQ(view->pane(), pane);
    ASSERT_NE(find<QWidget>(*view, "settings.pane." + raw), nullptr) << raw;
    screenshot_testing::saveScreenshot(*view, "windows/settings-" + raw);
  }
}

// A screen reader reads what the control shows, not its identifier; the identifier is the object name.
TEST_F(SettingsWindowsTest, AccessibleNamesAreTheVisibleLabels) {
  auto view = open();
  // The lambda returns a value, so it cannot use ASSERT. A missing control is reported and then
  // gives an empty name, which fails the comparison without a null pointer being used.
  auto nameOf = [&](const std::string& id) {
    QWidget* widget = find<QWidget>(*view, id);
    EXPECT_NE(widget, nullptr) << id;
    QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
  };
  EXPECT_EQ(nameOf("settings.nav.apps"), QString::fromUtf8("应用"));
  EXPECT_EQ(nameOf("settings.sounds"), QString::fromUtf8("唤出和隐藏时播放提示音"));
  EXPECT_EQ(nameOf("settings.position.pointer_screen"), QString::fromUtf8("鼠标所在屏幕"));
  find<QAbstractButton>(*view, "settings.nav.data")->click();
  settle();
  EXPECT_FALSE(nameOf("settings.export").startsWith(QStringLiteral("settings.")))
      << nameOf("settings.export").toStdString();
}

// Whatever changes the windows' look (the desktop, the debug override), every control on screen takes it at
// once: the sidebar's other entries, the divider beside it and the pane's texts, without switching panes.
TEST_F(SettingsWindowsTest, AChangeOfLookRepaintsEveryVisibleControlAtOnce) {
  auto view = open();
  // The theme is shared by the whole process and outlives the view, which is why the test sets the
  // light look again at the end.
  auto& theme = kit::Theme::shared();
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme.setAppearance(kit::Appearance::dark);
  theme.applyTo(*app);
  // Delivers the style changes and repaints that the new look has posted, before the controls are
  // grabbed.
  QApplication::processEvents();
  auto* divider = view->findChild<kit::Divider*>();
  ASSERT_NE(divider, nullptr);
  // Sampled in the middle of its height, away from the ends.
  EXPECT_EQ(divider->grab().toImage().pixelColor(0, divider->height() / 2), QColor("#343a46"));
  const QImage entry = find<QWidget>(*view, "settings.nav.apps")->grab().toImage();
  // Smooth text is blended with its background, so no exact colour can be expected of a given
  // pixel. The lightest pixel of the entry is taken instead: above 200 of 255 there must be light
  // text on it, which dark text left from the old look would not give.
  int lightest = 0;
  for (int y = 0; y < entry.height(); ++y) {
    for (int x = 0; x < entry.width(); ++x) lightest = std::max(lightest, entry.pixelColor(x, y).lightness());
  }
  EXPECT_GT(lightest, 200) << "an unselected entry is drawn in the dark look's light text";
  screenshot_testing::saveScreenshot(*view, "windows/settings-general-dark-desktop");
  theme.setAppearance(kit::Appearance::light);
  theme.applyTo(*app);
}

// Covers the way back from a refused save: the switch is flipped, the engine says no, the error
// bar appears and the switch shows the stored value again. Going to another pane then takes the
// bar away.
TEST_F(SettingsWindowsTest, GeneralShowsTheConflictAndARefusedSaveShowsTheErrorBar) {
  auto view = open();
  EXPECT_NE(find<QWidget>(*view, "settings.hotkey.warning"), nullptr);
  EXPECT_NE(find<QWidget>(*view, "settings.maxResults.50"), nullptr);
  // Has to be in place before the click, since the click is what sends settings.set.
  fake.replyError("settings.set", "invalid_argument", "结果数量只能是 5、8、12、20、30 或 50");
  find<QAbstractButton>(*view, "settings.sounds")->click();
  settle();
  ASSERT_NE(find<QWidget>(*view, "settings.error"), nullptr);
  EXPECT_TRUE(find<QAbstractButton>(*view, "settings.sounds")->isChecked());  // the stored value again
  screenshot_testing::saveScreenshot(*view, "windows/settings-general-error");
  find<QAbstractButton>(*view, "settings.nav.apps")->click();
  settle();
  EXPECT_EQ(find<QWidget>(*view, "settings.error"), nullptr);  // the Apps pane has no such bar
}

TEST_F(SettingsWindowsTest, GeneralNamesTheShortcutCaptionAndTheHotkeyRecorder) {
  auto view = open();
  auto* caption = find<QLabel>(*view, "settings.shortcuts");
  ASSERT_NE(caption, nullptr);
  // Compares the opening sentence alone, so the shortcuts listed after it can change without
  // touching this test.
  EXPECT_TRUE(caption->text().startsWith(QString::fromUtf8("→ 只在光标位于输入末尾时打开更多操作。")));
  auto* recorder = find<QPushButton>(*view, "settings.hotkey");
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->width(), 160);
}

// While recording, Ctrl+Q is the hot key being recorded, not the window's quit shortcut; once recorded it quits.
TEST(HotkeyRecorderTest, WhileRecordingNoWindowShortcutTakesTheKey) {
  // Uses a bare window and no fixture: the recorder needs no engine and hands its result to a
  // callback.
  QWidget window;
  int quits = 0;
  auto* quit = new QAction(&window);
  quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  // An action's shortcut works in a window once the action has been added to it; being its child
  // is not enough.
  window.addAction(quit);
  QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
  std::optional<HotkeySpec> recorded;
  // Starts from 49 with 0x800, which is Space with Option, so the recorded value cannot be
  // mistaken for the one it began with.
  auto* recorder = new HotkeyRecorder(
      HotkeySpec{49, 0x800}, [&](const HotkeySpec& spec) { recorded = spec; }, &window);
  window.show();
  window.activateWindow();
  // Window shortcuts match in the active window. Without this wait the first check could pass just
  // because the shortcut was not working yet.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  recorder->startRecording();
  // Qt offers a key to the shortcuts before the widget gets it as an ordinary key press, unless
  // the widget claims it first. The recorder has to make that claim while it records.
  QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 0);
  ASSERT_TRUE(recorded);
  // 12 is the Mac code of Q and 0x1000 the Carbon bit of Control.
  EXPECT_EQ(*recorded, (HotkeySpec{12, 0x1000}));

  // The first key ended the recording, so the same key is now left to the window and the count
  // goes from 0 to 1.
  QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1);
}

// Follows a save that no scripted error refuses: the toast says it was saved and goes away again
// by the test's clock.
TEST_F(SettingsWindowsTest, ASuccessfulSaveShowsTheToast) {
  auto view = open();
  find<QAbstractButton>(*view, "settings.clearOnHide")->click();
  settle();
  auto* toast = find<QWidget>(*view, "toast");
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->isVisible());
  // The toast's text is read from its accessible description, which is also where a screen reader
  // finds it.
  EXPECT_EQ(toast->accessibleDescription(), QString::fromUtf8("已保存"));
  // Moves the test's clock and not real time. The wait after it runs the event loop until the
  // toast has really been hidden.
  clock->advanceMs(2600);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }));
}

TEST_F(SettingsWindowsTest, AboutShowsAnAvailableUpdateWithOnlySafeLinks) {
  // One reply carries both kinds of link, plain http for the notes and https for the download
  // page, so the same view must leave one out and offer the other. The summary contains markup,
  // for which the picture taken at the end shows the result.
  fake.replyData("update.check", {{"status", "available"},
                                  {"current_version", "0.4.0"},
                                  {"latest_version", "0.5.0"},
                                  {"channel", "stable"},
                                  {"notes_summary", "<b>修复</b> 若干问题"},
                                  {"notes_url", "http://quorvel.app/notes"},
                                  {"download_page", "https://quorvel.app/download"},
                                  {"install_cmd", ""},
                                  {"mirrors", json::array()},
                                  {"checked_at_ms", 1'766'800'000'000}});
  auto view = open();
  // The check belongs to the about pane, so that pane is chosen and built before its button is
  // looked up.
  view->select(SettingsPane::about);
  settle();
  find<QPushButton>(*view, "settings.update.check")->click();
  settle();
  EXPECT_NE(find<QWidget>(*view, "settings.update.status"), nullptr);
  EXPECT_NE(find<QWidget>(*view, "settings.update.downloadPage"), nullptr);
  EXPECT_EQ(find<QWidget>(*view, "settings.update.notes"), nullptr);  // plain http is never offered
  screenshot_testing::saveScreenshot(*view, "windows/settings-about-update");
}

// Catches the moment between the click and the engine's answer, which the other update test passes
// over by settling straight after the click.
TEST_F(SettingsWindowsTest, AManualCheckShowsABusyIndicatorBesideItsText) {
  auto view = open();
  view->select(SettingsPane::about);
  settle();
  find<QPushButton>(*view, "settings.update.check")->click();
  // settle() would also run the queued check, and the state looked for here would be over.
  QApplication::processEvents();  // the check is still queued: the state is "checking"
  // Removes the widgets that the change of state replaced, so the lookups below meet the current
  // ones.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* checking = find<QWidget>(*view, "settings.update.checking");
  ASSERT_NE(checking, nullptr);
  EXPECT_EQ(checking->accessibleName(), QString::fromUtf8("正在检查更新…"));
  EXPECT_EQ(checking->accessibleDescription(), QString::fromUtf8("正在检查更新…"));
  auto* busy = checking->findChild<QProgressBar*>();
  ASSERT_NE(busy, nullptr);
  EXPECT_EQ(busy->maximum(), 0);  // no known end
  // Drawn from the tokens: an accent slider on a surface3 track.
  const QImage bar = busy->grab().toImage();
  // Collects each colour in the bar, since where the slider stands at this moment is not known.
  // Both the slider's and the track's colour have to be among them.
  std::set<std::string> colours;
  for (int y = 0; y < bar.height(); ++y)
    for (int x = 0; x < bar.width(); ++x) colours.insert(bar.pixelColor(x, y).name().toStdString());
  EXPECT_TRUE(colours.contains("#2f6bff"));
  EXPECT_TRUE(colours.contains("#e6e9ee"));
  // A disabled button keeps a second check from being started while one is under way.
  EXPECT_FALSE(find<QPushButton>(*view, "settings.update.check")->isEnabled());
  screenshot_testing::saveScreenshot(*view, "windows/settings-about-checking");
}

// Goes through the apps pane's lists once and then clears the habits with the question already
// answered; the dialog itself has its own test further down.
TEST_F(SettingsWindowsTest, AppsPaneListsRootsAndGroupsAndClearsHabitsAfterConfirming) {
  auto view = open();
  view->select(SettingsPane::apps);
  settle();
  EXPECT_NE(find<QWidget>(*view, "settings.roots.toggle.0"), nullptr);
  EXPECT_NE(find<QWidget>(*view, "settings.roots.remove.1"), nullptr);
  EXPECT_NE(find<QWidget>(*view, "settings.systemItems.sys.shutdown"), nullptr);
  // Answers the confirmation beforehand, so no modal dialog holds up the click below.
  kit::setConfirmAnswer(true);
  // The number in the toast comes from this reply: removed is 3, so the text says three habits
  // were cleared.
  fake.replyData("habits.clear", {{"removed", 3}});
  find<QPushButton>(*view, "settings.habits.clear")->click();
  settle();
  EXPECT_EQ(find<QWidget>(*view, "toast")->accessibleDescription(), QString::fromUtf8("已清除 3 条输入习惯"));
}

// The diagnosis' drop zone is outlined in the look's border colour, in either look, and in the accent colour while
// files are dragged over it.
TEST_F(SettingsWindowsTest, TheDropZoneIsOutlinedInTheLooksColours) {
  auto view = open();
  view->select(SettingsPane::apps);
  settle();
  auto* zone = find<QWidget>(*view, "settings.diagnose.drop");
  ASSERT_NE(zone, nullptr);
  // The outline is dashed: some pixel of its leading edge has the colour.
  auto edgeHas = [&](const char* colour) {
    const QImage picture = zone->grab().toImage();
    for (int y = 0; y < picture.height(); ++y)
      if (picture.pixelColor(0, y).name() == colour) return true;
    return false;
  };
  EXPECT_TRUE(edgeHas("#dde1e7"));
  screenshot_testing::saveScreenshot(*view, "windows/settings-apps-drop-zone");
  auto& theme = kit::Theme::shared();
  // Here the look is changed in the theme alone, without applyTo(), so the zone has to take up its
  // new border colour from that change.
  theme.setAppearance(kit::Appearance::dark);
  QApplication::processEvents();
  EXPECT_TRUE(edgeHas("#343a46"));
  // The old colour must be gone as well: an outline redrawn in part would still pass the check
  // above.
  EXPECT_FALSE(edgeHas("#dde1e7"));
  theme.setAppearance(kit::Appearance::light);
  QApplication::processEvents();

  // The drag event keeps a pointer to this object and no copy, so it has to live as long as the
  // event.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/Applications/Safari.app")});
  QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  // sendEvent() returns after the zone has handled the event. No drop or leave follows, so the
  // zone is still in its dragged-over state when the pictures are taken.
  QApplication::sendEvent(zone, &enter);
  EXPECT_TRUE(edgeHas("#2f6bff"));
  EXPECT_FALSE(edgeHas("#dde1e7"));
}

// Checks the names under which the lists are read out, then clicks a title with real press and
// release events, because the title is a separate widget beside its switch.
TEST_F(SettingsWindowsTest, AppsPaneNamesItsListsAndATapOnATitleFlipsItsSwitch) {
  auto view = open();
  view->select(SettingsPane::apps);
  settle();
  const std::pair<const char*, const char*> lists[] = {
      {"settings.roots", "扫描目录"}, {"settings.hidden", "已隐藏的条目"}, {"settings.systemItems", "系统项"}};
  for (const auto& [id, label] : lists) {
    auto* list = find<QWidget>(*view, id);
    ASSERT_NE(list, nullptr) << id;
    EXPECT_EQ(list->accessibleName(), QString::fromUtf8(label)) << id;
  }
  // Looks for the row inside the list and not in the whole window, which proves that the named
  // widget really contains it.
  EXPECT_NE(find<QWidget>(*find<QWidget>(*view, "settings.roots"), "settings.roots.row.0"), nullptr);
  auto* area = find<QWidget>(*view, "settings.systemItems.sys.shutdown.label");
  ASSERT_NE(area, nullptr);
  const QPointF at(area->width() / 2.0, area->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A release names the left button as its cause but lists no button as still held, as Qt reports
  // it; the press above lists it in both places.
  QMouseEvent release(QEvent::MouseButtonRelease, at, area->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(area, &press);
  QApplication::sendEvent(area, &release);
  // The latest save is the one the click made. It carries the list of enabled items, and the item
  // just switched on is the single entry in it.
  const auto saves = fake.callsOf("settings.set");
  ASSERT_FALSE(saves.empty());
  EXPECT_EQ(saves.back().paramsJson().at("settings").at("enabled_dangerous_system_items"),
            json::array({"sys.shutdown"}));
}

// The scan folders' switches and remove buttons line up at the rows' trailing edge, however long each path.
TEST_F(SettingsWindowsTest, TheScanFoldersControlsLineUpAtTheTrailingEdge) {
  auto view = open();
  view->select(SettingsPane::apps);
  settle();
  auto* toggle = find<QWidget>(*view, "settings.roots.toggle.0");
  auto* remove = find<QWidget>(*view, "settings.roots.remove.1");
  auto* row = find<QWidget>(*view, "settings.roots.row.0");
  ASSERT_TRUE(toggle && remove && row);
  // Brings the right edges into the window's coordinates, since the controls have different
  // parents and their own positions cannot be compared. A row at 200 with a width of 480 ends at
  // 680, and a switch 40 wide has to start at 640 to end there too.
  const int rowEnd = row->mapTo(view.get(), QPoint(row->width(), 0)).x();
  EXPECT_EQ(toggle->mapTo(view.get(), QPoint(toggle->width(), 0)).x(), rowEnd);
  EXPECT_EQ(remove->mapTo(view.get(), QPoint(remove->width(), 0)).x(), rowEnd);
  screenshot_testing::saveScreenshot(*view, "windows/settings-apps-roots");
}

// A click on another pane takes the sidebar's focus along: no entry but the chosen one keeps a ring.
TEST_F(SettingsWindowsTest, TheSidebarsFocusRingFollowsTheChosenPane) {
  auto view = open();
  view->activateWindow();
  QApplication::setActiveWindow(view.get());
  auto* general = find<QWidget>(*view, "settings.nav.general");
  // Setting the focus on a widget that already has it changes nothing, so the Tab reason given
  // next would be lost and no ring drawn.
  general->clearFocus();  // the window's first control has the focus the window gave it on opening
  general->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kit::hasKeyboardFocus(general); }));
  // A simulated mouse press and release, unlike click(), also moves the focus the way a mouse
  // does.
  QTest::mouseClick(find<QWidget>(*view, "settings.nav.appearance"), Qt::LeftButton);
  settle();
  ASSERT_EQ(view->pane(), SettingsPane::appearance);
  for (SettingsPane pane : settings::kSettingsPanes) {
    // The chosen entry is passed over: whether it draws a ring after a mouse click is left open
    // here.
    if (pane == SettingsPane::appearance) continue;
    const std::string raw(settings::rawValue(pane));
    EXPECT_FALSE(kit::hasKeyboardFocus(find<QWidget>(*view, "settings.nav." + raw))) << raw;
  }
  screenshot_testing::saveScreenshot(*view, "windows/settings-appearance-after-click");
}

// A change from the keyboard leaves the keyboard where it was, in every pane: the pane is updated in place, so the
// control that changed (for a choice, the segment chosen) is the very widget it was, still has the focus and its
// ring, and Tab goes on to the control drawn after it.
TEST_F(SettingsWindowsTest, AChangeFromTheKeyboardKeepsTheFocusOnTheSameControl) {
  using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
  // One row is one change made by keyboard in a freshly opened window. Where the keys move a
  // choice, control and focused differ: from 8 results, Right chooses 12 and the keyboard moves
  // there with it.
  struct Case {
    SettingsPane pane;
    const char* control;  // where the keyboard starts
    // Typed in order, each into the widget that has the keyboard by then. The hot key's row needs
    // two: Space starts the recording and the combination after it is what gets recorded.
    Keys keys;
    const char* call;     // the engine call the change makes
    const char* focused;  // the control with the keyboard afterwards
    // Null where the row checks no further Tab.
    const char* next;     // where Tab goes from there
  };
  // One call is refused and one succeeds, so the keyboard has to stay in place after either kind
  // of answer.
  fake.replyError("catalog.diagnose", "not_found", "没有找到");
  fake.replyData("data.export", {{"count", 3}});
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const std::vector<Case> cases{
      {SettingsPane::general,
       "settings.asciiInput",
       {{Qt::Key_Space, none}},
       "settings.set",
       "settings.asciiInput",
       "settings.sounds"},
      {SettingsPane::general,
       "settings.hotkey",
       {{Qt::Key_Space, none}, {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}},
       "settings.set",
       "settings.hotkey",
       "settings.position.pointer_screen"},
      {SettingsPane::general,
       "settings.maxResults.8",
       {{Qt::Key_Right, none}},
       "settings.set",
       "settings.maxResults.12",
       "settings.clearOnHide"},
      {SettingsPane::general,
       "settings.loginItem",
       {{Qt::Key_Space, none}},
       "settings.set",
       "settings.loginItem",
       "settings.menuBarIcon"},
      {SettingsPane::appearance,
       "settings.appearance.system",
       {{Qt::Key_Right, none}, {Qt::Key_Right, none}},
       "settings.set",
       "settings.appearance.dark",
       "settings.actionHint"},
      {SettingsPane::appearance,
       "settings.actionHint",
       {{Qt::Key_Space, none}},
       "settings.set",
       "settings.actionHint",
       nullptr},
      {SettingsPane::apps,
       "settings.roots.toggle.0",
       {{Qt::Key_Space, none}},
       "settings.set",
       "settings.roots.toggle.0",
       "settings.roots.remove.1"},
      {SettingsPane::apps,
       "settings.systemItems.sys.shutdown",
       {{Qt::Key_Space, none}},
       "settings.set",
       "settings.systemItems.sys.shutdown",
       "settings.systemItems.quorvel.manager"},
      {SettingsPane::apps,
       "settings.diagnose.input",
       {{Qt::Key_X, none}, {Qt::Key_Return, none}},
       "catalog.diagnose",
       "settings.diagnose.input",
       "settings.diagnose.check"},
      // The export's button is disabled while it runs; the keyboard comes back to it when it is done.
      {SettingsPane::data,
       "settings.export",
       {{Qt::Key_Space, none}},
       "data.export",
       "settings.export",
       "settings.import"},
      {SettingsPane::about,
       "settings.update.autoCheck",
       {{Qt::Key_Space, none}},
       "settings.set",
       "settings.update.autoCheck",
       "settings.update.check"},
  };
  // The scripted engine lives through all the rows, while the view is new for each; its record of
  // calls therefore keeps growing and is compared with a count taken in the same row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    auto view = open();
    view->select(c.pane);
    settle();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    auto* control = find<QWidget>(*view, c.control);
    ASSERT_NE(control, nullptr);
    kit::giveKeyboardFocus(control);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }));
    // Taken before the keys are typed. If the pane built the control again, this pointer turns
    // null, which tells a rebuilt control from one that merely lost the keyboard. For a choice it
    // is the segment about to be chosen, which exists already.
    const QPointer<QWidget> focused = find<QWidget>(*view, c.focused);
    ASSERT_FALSE(focused.isNull());
    const std::size_t calls = fake.callsOf(c.call).size();
    for (const auto& [key, modifiers] : c.keys) {
      // Asks for the focus at each key, because the one before may have moved it: two presses of
      // Right go from the system look over the light one to the dark one.
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      QApplication::processEvents();  // the pane shows each key's change before the next key comes
    }
    settle();
    // Without a new call the row would prove nothing: a key that did nothing also leaves the focus
    // where it was.
    EXPECT_GT(fake.callsOf(c.call).size(), calls) << "nothing changed";
    // Reports the failure and goes on to the next row, where an ASSERT would end the test and hide
    // the results of the rest.
    if (focused.isNull()) {
      ADD_FAILURE() << "the control was built again";
      continue;
    }
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, focused.data()) << (focus ? focus->objectName().toStdString() : "nothing has the keyboard");
    EXPECT_TRUE(kit::hasKeyboardFocus(focused));
    // Of the two appearance rows, the one with a next control is the change to the dark look, so
    // this takes one picture and not two.
    if (c.pane == SettingsPane::appearance && c.next)
      screenshot_testing::saveScreenshot(*view, "windows/settings-appearance-dark-by-keyboard");
    if (!c.next || !focus) continue;
    // Tab comes last, after the focus has been checked, since it moves the keyboard away.
    QTest::keyClick(focus, Qt::Key_Tab);
    focus = QApplication::focusWidget();
    EXPECT_EQ(focus ? focus->objectName().toStdString() : "", c.next);
  }
  // The appearance row left the shared theme dark; the tests after this one expect the light look.
  kit::Theme::shared().setAppearance(kit::Appearance::light);
}

// Tab from the sidebar's last entry goes straight to the pane's first control: the pane's scrolling area is no
// stop of its own, where the keyboard would vanish from sight.
TEST_F(SettingsWindowsTest, TabFromTheSidebarReachesThePanesFirstControl) {
  // Each pane with the control its Tab order begins with. A control added at the top of a pane
  // changes its row here.
  const std::vector<std::pair<SettingsPane, const char*>> firsts{
      {SettingsPane::general, "settings.hotkey"},
      {SettingsPane::appearance, "settings.appearance.system"},
      {SettingsPane::apps, "settings.rescan"},
      {SettingsPane::data, "settings.export"},
      {SettingsPane::about, "settings.update.autoCheck"}};
  auto view = open();
  view->activateWindow();
  QApplication::setActiveWindow(view.get());
  for (const auto& [pane, first] : firsts) {
    SCOPED_TRACE(first);
    view->select(pane);
    settle();
    // Starts from the last sidebar entry in each pane, also when another entry is the chosen one,
    // so a sidebar entry cannot come between it and the pane.
    auto* about = find<QWidget>(*view, "settings.nav.about");
    kit::giveKeyboardFocus(about);
    ASSERT_TRUE(QTest::qWaitFor([&] { return about->hasFocus(); }));
    QTest::keyClick(about, Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus ? focus->objectName().toStdString() : "", first);
  }
}

// Opens the real dialog instead of answering beforehand, looks for both buttons by their
// identifiers and cancels.
TEST_F(SettingsWindowsTest, TheHabitsDialogNamesBothButtonsAndCancelSendsNothing) {
  auto view = open();
  view->select(SettingsPane::apps);
  settle();
  bool sawBoth = false;
  // The dialog is modal and runs its own event loop, so the click below does not return until it
  // is closed. The timer is therefore set before the click and fires inside that loop.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    auto* primary = box->findChild<QPushButton*>(QStringLiteral("settings.confirm.primary"));
    auto* cancel = box->findChild<QPushButton*>(QStringLiteral("settings.confirm.cancel"));
    sawBoth = primary != nullptr && cancel != nullptr;
    // Without a cancel button the dialog is closed directly, so the click can return and sawBoth
    // reports the failure.
    if (cancel)
      cancel->click();
    else
      box->close();
  });
  find<QPushButton>(*view, "settings.habits.clear")->click();
  settle();
  EXPECT_TRUE(sawBoth);
  // Looks at the engine's record and not at the window: cancelling must not have sent the call at
  // all.
  EXPECT_TRUE(fake.callsOf("habits.clear").empty());
}

// Walks through both pages by their buttons. The model is told directly that the hot key was
// pressed, so no system-wide key is needed.
TEST_F(SettingsWindowsTest, OnboardingPagesAndTheHotkeyTest) {
  // Uses the fixture's work and main queues, which lets settle() bring the model's background
  // steps to an end.
  auto model = std::make_shared<settings::OnboardingModel>(
      engine, context->settings, context->loginItem, HotkeySpec{49, 0x800}, [] {}, Background::over(work, main));
  OnboardingView view(model);
  view.show();
  settle();
  screenshot_testing::saveScreenshot(view, "windows/onboarding-hotkey");
  model->markHotkeyTested();
  settle();
  // The page shows a tested hot key through its accessible description, read here as "ok".
  EXPECT_EQ(find<QWidget>(view, "onboarding.hotkey.test")->accessibleDescription(), QStringLiteral("ok"));
  find<QPushButton>(view, "onboarding.next")->click();
  settle();
  EXPECT_NE(find<QWidget>(view, "onboarding.alfred"), nullptr);
  screenshot_testing::saveScreenshot(view, "windows/onboarding-options");
  find<QPushButton>(view, "onboarding.done")->click();
  settle();
  // Read from the settings and not from the view: finishing has to be stored, not just shown.
  EXPECT_TRUE(context->settings->settings().onboardingDone);
}

// Opens the second page directly for the tests about its controls, and keeps the model so that
// they can ask it what a key or click has changed.
class OnboardingViewTest : public SettingsWindowsTest {
 protected:
  std::unique_ptr<OnboardingView> openOptions() {
    model = std::make_shared<settings::OnboardingModel>(
        engine, context->settings, context->loginItem, HotkeySpec{49, 0x800}, [] {}, Background::over(work, main));
    auto view = std::make_unique<OnboardingView>(model);
    view->show();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    // The page is changed after the window is shown and active, so its controls come up in a
    // window that can take the keyboard.
    model->setPage(settings::OnboardingPage::options);
    settle();
    return view;
  }
  // Shared with the view. A test that starts on the first page fills it itself, without
  // openOptions().
  std::shared_ptr<settings::OnboardingModel> model;
};

// Return, Return typed at once walks both pages: the second key reaches the options page's 完成, not the hot-key
// page's 下一步 it replaced.
TEST_F(OnboardingViewTest, ReturnTwiceWithoutAPauseFinishes) {
  model = std::make_shared<settings::OnboardingModel>(
      engine, context->settings, context->loginItem, HotkeySpec{49, 0x800}, [] {}, Background::over(work, main));
  OnboardingView view(model);
  view.show();
  view.activateWindow();
  QApplication::setActiveWindow(&view);
  settle();
  auto* next = find<QPushButton>(view, "onboarding.next");
  kit::giveKeyboardFocus(next);
  ASSERT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }));
  // No events are processed between the two keys. The second page must therefore have taken the
  // keyboard by the time the first key returns; a focus set later would come too late for the
  // second one.
  for (int i = 0; i < 2; ++i) {
    QWidget* focus = QApplication::focusWidget();
    // With no widget focused the key goes to the window itself, so the test ends in a failed check
    // instead of using a null pointer.
    QTest::keyClick(focus ? focus : &view, Qt::Key_Return);
  }
  settle();
  EXPECT_TRUE(context->settings->settings().onboardingDone);
}

// Space on the login switch flips it and the keyboard stays on it, ring and all.
TEST_F(OnboardingViewTest, SpaceOnTheLoginSwitchKeepsTheKeyboardThere) {
  auto view = openOptions();
  auto* login = find<QAbstractButton>(*view, "onboarding.loginItem");
  // The Tab reason marks the focus as coming from the keyboard, which the check of the ring at the
  // end depends on.
  login->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return login->hasFocus(); }));
  QTest::keyClick(login, Qt::Key_Space);
  settle();
  EXPECT_TRUE(model->launchAtLogin());
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->objectName(), QStringLiteral("onboarding.loginItem"));
  EXPECT_TRUE(kit::hasKeyboardFocus(focus));
}

// A refused login item is said under the switch, which goes back off; the next "完成" completes without it.
TEST_F(OnboardingViewTest, ARefusedLoginItemIsSaidUnderTheSwitch) {
  // The context keeps the ownership; this plain pointer is used to set the refusal and to read the
  // count of calls.
  auto* item = static_cast<testing::FakeLoginItem*>(context->loginItem.get());
  item->failure = "只有使用默认数据文件夹的实例可以设置登录时启动";
  auto view = openOptions();
  find<QAbstractButton>(*view, "onboarding.loginItem")->click();
  // Finishing is what asks for the login item, so the refusal appears after this click and the
  // onboarding stays unfinished.
  find<QPushButton>(*view, "onboarding.done")->click();
  settle();
  auto* bar = find<QWidget>(*view, "onboarding.loginItem.error");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->accessibleDescription(), QString::fromUtf8("只有使用默认数据文件夹的实例可以设置登录时启动"));
  EXPECT_FALSE(find<QAbstractButton>(*view, "onboarding.loginItem")->isChecked());
  EXPECT_FALSE(context->settings->settings().onboardingDone);
  screenshot_testing::saveScreenshot(*view, "windows/onboarding-login-refused");
  // The switch is off again, so this attempt has no login item to ask for. It completes, and the
  // count of calls stays at 1 from the first attempt.
  find<QPushButton>(*view, "onboarding.done")->click();
  settle();
  EXPECT_TRUE(context->settings->settings().onboardingDone);
  EXPECT_EQ(item->setCalls, 1);
}

// Joins the registry, the router and the context as the program needs them, then opens three
// windows by three ways: by route, with a request and through an import.
TEST_F(SettingsWindowsTest, RegisteredWindowsReplaceThePlaceholders) {
  auto registry = std::make_shared<shell_views::WindowRegistry>();
  registerWindows(*registry, context);
  auto router = std::make_shared<WindowRouter>(engine, *main);
  // The router gets its windows from the registry, so the factory is set before the first show().
  router->setFactory(registry);
  // Gives the context a way to open windows; openImport() further down depends on it.
  settings::connectRouter(*context, router);
  router->show(AppWindow::settings);
  // The router hands out a general window type. The first cast reaches the wrapper around a
  // widget, the second proves that the widget is the real view and not a placeholder.
  auto* settingsWindow = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(AppWindow::settings));
  ASSERT_NE(settingsWindow, nullptr);
  EXPECT_NE(dynamic_cast<SettingsView*>(&settingsWindow->widget()), nullptr);
  EXPECT_EQ(settingsWindow->widget().windowTitle(), QString::fromUtf8("设置"));

  int finished = 0;
  // 16 with 0x1900 is Y with Control, Option and Command.
  router->show(AppWindow::onboarding, OnboardingRequest{HotkeySpec{16, 0x1900}, [&] { ++finished; }});
  // Goes through the registry to the onboarding window that is open, so it has to follow show().
  // The model then counts the hot key as tested.
  registry->onboardingHotkeyPressed();
  auto* onboarding = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(AppWindow::onboarding));
  ASSERT_NE(onboarding, nullptr);
  auto* onboardingView = dynamic_cast<OnboardingView*>(&onboarding->widget());
  ASSERT_NE(onboardingView, nullptr);
  EXPECT_TRUE(onboardingView->model()->hotkeyTested());

  fake.replyData("review.open", {{"session", 1}, {"source", "import_file"}, {"rows", json::array()}});
  // nullopt means that there is no error to show; the review window is then open as the result of
  // the import.
  EXPECT_EQ(context->openImport("/x/commands.json"), std::nullopt);
  EXPECT_TRUE(router->isOpen(AppWindow::review));
}

// Settings that cannot be read: the windows that work on them say why and what still works; review and recovery
// need only the engine and open as ever (recovery above all).
TEST_F(SettingsWindowsTest, UnreadableSettingsAreExplainedAndRecoveryStillOpens) {
  // Scripted before the host is created, so its first attempt to read the settings already fails.
  fake.replyError("settings.get", "io", "无法读取设置文件");
  auto host = WindowsHost::create(nullptr, context->loginItem, work, main, clock, *clock);
  auto registry = std::make_shared<shell_views::WindowRegistry>();
  host->registerWith(*registry);
  auto router = std::make_shared<WindowRouter>(engine, *main);
  router->setFactory(registry);
  host->attach(*router, LaunchOptions::parse({}));
  EXPECT_FALSE(host->ready());

  // Gathers the label texts of a route's window in the order they are found, or an empty list when
  // there is no such window, which the assertions below catch.
  const auto lines = [&](AppWindow route) {
    std::vector<std::string> texts;
    auto* window = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(route));
    if (!window) return texts;
    for (QLabel* label : window->widget().findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    return texts;
  };
  const std::vector<std::string> explained{
      "这个窗口要用到你的设置，但现在读不到它们。", "原因：无法读取设置文件",
      "启动器、命令管理器和恢复窗口仍然可以使用。退出后重新打开 Quorvel，它会重新读取设置。"};
  router->show(AppWindow::settings);
  std::vector<std::string> settingsLines = lines(AppWindow::settings);
  ASSERT_FALSE(settingsLines.empty());
  EXPECT_EQ(settingsLines.front(), "设置");
  // The first label is the window's title and the rest the explanation, the same in both windows.
  // The check for an empty list above keeps begin() + 1 within the vector.
  EXPECT_EQ(std::vector<std::string>(settingsLines.begin() + 1, settingsLines.end()), explained);
  if (auto* window = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(AppWindow::settings))) {
    window->widget().resize(720, 520);
    screenshot_testing::saveScreenshot(window->widget(), "windows/settings-unreadable");
  }
  router->show(AppWindow::onboarding, OnboardingRequest{HotkeySpec{16, 0x1900}, [] {}});
  const std::vector<std::string> onboardingLines = lines(AppWindow::onboarding);
  ASSERT_FALSE(onboardingLines.empty());
  EXPECT_EQ(std::vector<std::string>(onboardingLines.begin() + 1, onboardingLines.end()), explained);

  fake.replyData("recovery.preview", {{"needed", true}, {"candidates", json::array()}});
  // The recovery view itself has to open here, although the same host could not become ready; its
  // data comes from the engine's preview and not from the settings.
  router->show(AppWindow::recovery);
  settle();
  auto* recovery = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(AppWindow::recovery));
  ASSERT_NE(recovery, nullptr);
  EXPECT_NE(dynamic_cast<review_views::RecoveryView*>(&recovery->widget()), nullptr);
}

// Runs the same start four times, once plain and once with each of three test arguments, and
// counts the update checks just before and just after the delay is over.
TEST_F(SettingsWindowsTest, TheAutomaticUpdateCheckWaitsFifteenSecondsAndIsSkippedForTestRuns) {
  fake.replyData("engine.info", {{"version", "0.4.0"},
                                 {"mode", "dev"},
                                 {"data_dir", "/d"},
                                 {"apps", 0},
                                 {"commands", 0},
                                 {"last_scan_ms", nullptr},
                                 {"commands_status", "ok"},
                                 {"sync_available", false},
                                 {"sync_enabled", false}});
  // What matters is whether the call is made; a refused call is counted like any other.
  fake.replyError("update.check", "unsupported", "这个版本不含云端组件");
  // 86'400'000 is 24 × 60 × 60 × 1000 milliseconds.
  clock->setWallMs(1'766'800'000'000 + 86'400'000);  // exactly a day after the stored last check
  struct Case {
    std::vector<std::string> arguments;
    bool checks;
  };
  for (const Case& c : {Case{{}, true}, Case{{"--test-hotkey"}, false}, Case{{"--no-open"}, false},
                        Case{{"--perf-log", "/tmp/p.jsonl"}, false}}) {
    auto host = WindowsHost::create(nullptr, context->loginItem, work, main, clock, *clock);
    auto router = std::make_shared<WindowRouter>(engine, *main);
    // Calls add up over the four runs, so each run compares with the count at its own start.
    const std::size_t before = fake.callsOf("update.check").size();
    host->attach(*router, LaunchOptions::parse(c.arguments));
    ASSERT_TRUE(host->ready());
    // One millisecond short of 15 seconds nothing may have been sent, even after the queued work
    // has run; the single millisecond added next makes it exactly 15'000.
    clock->advanceMs(14'999);
    work->runAll();
    EXPECT_EQ(fake.callsOf("update.check").size(), before);
    clock->advanceMs(1);
    // The background queue runs first and the main queue after it, so that results the work hands
    // back are delivered before the count.
    work->runAll();
    main->runAll();
    // The plain start has to add exactly one call and the others none. The number of arguments is
    // printed to help tell the runs apart: 0 for the plain one, 2 for the one with the log path.
    EXPECT_EQ(fake.callsOf("update.check").size() - before, c.checks ? 1u : 0u) << c.arguments.size();
  }
}

}  // namespace
}  // namespace quorvel_app::settings_views
