// The settings and onboarding windows are of fixed size, and say so to the window manager: their minimum and
// maximum sizes are their size, and their title bars offer only the buttons of their kind (no maximise).
#include "support/settings_view_fixture.hpp"

#include "quorvel_app/settings_views/register_windows.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::settings_views {
namespace {

TEST_F(SettingsWindowsTest, SettingsAndOnboardingHaveAFixedSizeAndNoMaximiseButton) {
  auto registry = std::make_shared<shell_views::WindowRegistry>();
  registerWindows(*registry, context);
  auto router = std::make_shared<WindowRouter>(engine, *main);
  router->setFactory(registry);
  struct Case {
    AppWindow route;
    WindowRequest request;
    QSize size;
    bool minimise;
  };
  const Case cases[] = {
      {AppWindow::settings, {}, QSize(720, 520), true},
      {AppWindow::onboarding, OnboardingRequest{HotkeySpec{49, 0x800}, [] {}}, QSize(560, 440), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.route)));
    router->show(c.route, c.request);
    settle();
    auto* window = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(c.route));
    ASSERT_NE(window, nullptr);
    QWidget& widget = window->widget();
    EXPECT_EQ(widget.size(), c.size);
    EXPECT_EQ(widget.minimumSize(), c.size);
    EXPECT_EQ(widget.maximumSize(), c.size);
    const Qt::WindowFlags flags = widget.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));  // only the buttons asked for
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minimise);
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    widget.resize(1300, 900);  // as a window manager's stretch would ask
    EXPECT_EQ(widget.size(), c.size);
    window->close();
    settle();
  }
}

}  // namespace
}  // namespace quorvel_app::settings_views
