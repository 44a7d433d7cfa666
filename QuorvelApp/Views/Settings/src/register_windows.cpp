#include "quorvel_app/settings_views/register_windows.hpp"

#include "quorvel_app/review_views/review_window.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/onboarding_model.hpp"
#include "quorvel_app/settings_views/onboarding_view.hpp"
#include "quorvel_app/settings_views/settings_view.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::settings_views {
namespace {

// The route's title, identifier and size; a window that is not resizable has exactly its size and, in its title
// bar, only the buttons of its kind: close, and minimise where it can be minimised, never maximise.
std::unique_ptr<QWidget> framed(std::unique_ptr<QWidget> widget, AppWindow route) {
    const WindowSpec spec = windowSpec(route);
    widget->setWindowTitle(kit::qs(spec.title));
    kit::identify(widget.get(), spec.identifier);
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (spec.miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
    if (spec.resizable) flags |= Qt::WindowMaximizeButtonHint;
    widget->setWindowFlags(flags);
    if (spec.resizable) widget->resize(spec.width, spec.height);
    else widget->setFixedSize(spec.width, spec.height);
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
    auto onboarding = std::make_shared<std::weak_ptr<settings::OnboardingModel>>();
    registry.setBuilder(AppWindow::onboarding,
                        [context, onboarding](const WindowRequest& request, WindowRouter& router) -> std::unique_ptr<RouterWindow> {
                            const auto* asked = std::get_if<OnboardingRequest>(&request);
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
        if (auto model = onboarding->lock()) model->markHotkeyTested();
    });
}

}  // namespace quorvel_app::settings_views
