// The settings window by keyboard alone: in every pane Tab walks from the sidebar through every control the pane
// shows and back, each stop drawing its ring; the sidebar is one stop whose arrows choose the pane.
#include "support/settings_view_fixture.hpp"

#include <QTest>

#include <set>
#include <string>
#include <vector>

#include "quorvel_app/screenshot_testing/screenshot.hpp"

namespace quorvel_app::settings_views {
namespace {

using settings::SettingsPane;

class SettingsKeyboardWalk : public SettingsWindowsTest {
 protected:
  // Qt gives the keyboard focus to a widget of the active window, so the tests here activate the
  // window before they move the focus. A failed assertion leaves this helper but not the test that
  // called it.
  void activate(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
  }
  // Every control of the window that Tab should reach: shown, enabled and taking the focus from Tab.
  static std::set<QWidget*> tabStops(QWidget& window) {
    std::set<QWidget*> stops;
    // TabFocus is one bit of the policy, so a widget with StrongFocus passes the test and one with
    // ClickFocus alone does not. isVisibleTo() leaves out the controls inside a hidden parent,
    // such as a pane that is not shown.
    for (QWidget* widget : window.findChildren<QWidget*>())
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(&window))
        stops.insert(widget);
    return stops;
  }
};

TEST_F(SettingsKeyboardWalk, TabReachesEveryControlOfEachPaneWithItsRingAndComesBack) {
  auto view = open();
  activate(*view);
  for (SettingsPane pane : settings::kSettingsPanes) {
    const std::string raw(settings::rawValue(pane));
    SCOPED_TRACE(raw);
    view->select(pane);
    settle();
    auto* entry = find<QWidget>(*view, "settings.nav." + raw);
    kit::giveKeyboardFocus(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->hasFocus(); }));
    std::vector<QWidget*> walk;
    // The limit ends the loop when Tab circles without meeting the sidebar entry again; the
    // assertion after the loop tells that end from a proper return.
    for (int stop = 0; stop < 200; ++stop) {
      // Each Tab is typed into the widget the one before it reached, so the walk follows the
      // window's own order.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << "the keyboard went nowhere after " << walk.size() << " stops";
      // Leaving before push_back keeps the entry out of the walk, which the count below relies on.
      if (focus == entry) break;
      EXPECT_TRUE(kit::hasKeyboardFocus(focus)) << focus->objectName().toStdString() << " shows no ring";
      walk.push_back(focus);
    }
    ASSERT_EQ(QApplication::focusWidget(), entry) << "Tab did not come back to the sidebar";
    // The set drops repeats. Three different stops and the entry give 4, which is 3 + 1; were one
    // of them met twice, the walk would hold 4 stops, the set still 4, and 4 + 1 would not match.
    std::set<QWidget*> reached(walk.begin(), walk.end());
    reached.insert(entry);
    EXPECT_EQ(reached.size(), walk.size() + 1) << "a control was reached twice";
    // The entry was put into the set because it takes Tab as well and would otherwise be reported
    // here as not reached. Together with the next loop this also keeps the unchosen sidebar
    // entries out of the Tab order: reachable ones fail there, unreached ones here.
    for (QWidget* stop : tabStops(*view))
      EXPECT_TRUE(reached.contains(stop)) << stop->objectName().toStdString() << " is never reached";
    for (QWidget* stop : walk)
      EXPECT_FALSE(stop->objectName().startsWith(QStringLiteral("settings.nav."))) << "a second sidebar stop";
  }
}

TEST_F(SettingsKeyboardWalk, TheSidebarsArrowsChooseThePane) {
  auto view = open();
  activate(*view);
  auto* general = find<QWidget>(*view, "settings.nav.general");
  kit::giveKeyboardFocus(general);
  ASSERT_TRUE(QTest::qWaitFor([&] { return general->hasFocus(); }));
  // Each key starts from the pane the one before it chose. Down on the last pane stays on it
  // instead of wrapping to the first, and Up from there gives the data pane.
  const std::vector<std::pair<Qt::Key, SettingsPane>> keys{
      {Qt::Key_Down, SettingsPane::appearance}, {Qt::Key_Down, SettingsPane::apps},
      {Qt::Key_End, SettingsPane::about},       {Qt::Key_Down, SettingsPane::about},
      {Qt::Key_Up, SettingsPane::data},         {Qt::Key_Home, SettingsPane::general}};
  for (const auto& [key, pane] : keys) {
    QTest::keyClick(QApplication::focusWidget(), key);
    settle();
    EXPECT_EQ(view->pane(), pane);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName().toStdString(), "settings.nav." + std::string(settings::rawValue(pane)));
    EXPECT_TRUE(kit::hasKeyboardFocus(focus));
  }
  // Home left the sidebar on the general pane, so two steps down choose the apps pane for the
  // picture.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  settle();
  screenshot_testing::saveScreenshot(*view, "windows/settings-apps-chosen-by-arrows");
}

}  // namespace
}  // namespace quorvel_app::settings_views
