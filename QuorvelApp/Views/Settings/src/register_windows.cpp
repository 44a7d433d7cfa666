/*
 * Fills a window registry with the builders of the settings, review, recovery and onboarding
 * windows. The builders hold the shared context and read its engine, settings and queues only when
 * a window is asked for, so registering may come before those fields are set, but building may
 * not. Settings and onboarding widgets are framed here and wrapped for the router; review and
 * recovery come finished from their own build functions.
 */
#include "quorvel_app/settings_views/register_windows.hpp"

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/kit/window_frame.hpp"
#include "quorvel_app/review_views/review_window.hpp"
#include "quorvel_app/settings/onboarding_model.hpp"
#include "quorvel_app/settings_views/onboarding_view.hpp"
#include "quorvel_app/settings_views/settings_view.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::settings_views {
namespace {

// Takes the widget over and hands the same one back, with title, identifier and frame all drawn
// from the route's one WindowSpec.
std::unique_ptr<QWidget> framed(std::unique_ptr<QWidget> widget, AppWindow route) {
  const WindowSpec spec = windowSpec(route);
  widget->setWindowTitle(kit::qs(spec.title));
  kit::identify(widget.get(), spec.identifier);
  kit::applyWindowFrame(*widget, spec);
  return widget;
}

}  // namespace

void registerWindows(shell_views::WindowRegistry& registry, std::shared_ptr<settings::WindowContext> context,
                     std::function<void(const nlohmann::json&)> onCloud) {
  registry.setBuilder(AppWindow::settings, [context](const WindowRequest&, WindowRouter& router) {
    return std::make_unique<shell_views::RoutedWidgetWindow>(
        framed(std::make_unique<SettingsView>(context), AppWindow::settings), router);
  });
  registry.setBuilder(AppWindow::review, [context, onCloud](const WindowRequest& request, WindowRouter& router) {
    return review_views::buildReviewWindow(request, router, context->engine,
                                           Background::over(context->workQueue, context->mainQueue), onCloud);
  });
  registry.setBuilder(AppWindow::recovery, [context](const WindowRequest&, WindowRouter& router) {
    return review_views::buildRecoveryWindow(router, context->engine,
                                             Background::over(context->workQueue, context->mainQueue));
  });
  // Shared by the builder and the hot key handler below. The model inside is held weakly, so the
  // registry does not keep it alive after its window; each build replaces it with the newest one.
  auto onboarding = std::make_shared<std::weak_ptr<settings::OnboardingModel>>();
  registry.setBuilder(
      AppWindow::onboarding,
      [context, onboarding](const WindowRequest& request, WindowRouter& router) -> std::unique_ptr<RouterWindow> {
        const auto* asked = std::get_if<OnboardingRequest>(&request);
        // The hot key and the finish callback come with the request, so a request of another kind
        // builds nothing and leaves the slot as it was.
        if (!asked) return nullptr;
        auto model = std::make_shared<settings::OnboardingModel>(
            context->engine, context->settings, context->loginItem, asked->hotkey, asked->onFinished,
            Background::over(context->workQueue, context->mainQueue, WorkPriority::utility));
        *onboarding = model;
        return std::make_unique<shell_views::RoutedWidgetWindow>(
            framed(std::make_unique<OnboardingView>(model), AppWindow::onboarding), router);
      });
  // While the onboarding window exists the global hot key only marks itself as tested.
  registry.setOnboardingHotkeyHandler([onboarding] {
    // Before the first build, and once the model is gone, lock() gives null and the press is
    // ignored.
    if (auto model = onboarding->lock()) model->markHotkeyTested();
  });
}

}  // namespace quorvel_app::settings_views
