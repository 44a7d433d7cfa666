/*
 * Chooses how a route's window is made: a registered builder comes first, otherwise a placeholder
 * is built once the request proves to be of the kind the route needs.
 */
#include "quorvel_app/shell_views/window_registry.hpp"

#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::shell_views {

void WindowRegistry::setBuilder(AppWindow route, Builder builder) { builders_[route] = std::move(builder); }

std::unique_ptr<RouterWindow> WindowRegistry::build(AppWindow route, const WindowRequest& request,
                                                    WindowRouter& router) {
  // The builder gets the request unchecked, and its result is returned as it is, even when null,
  // with no fall back to the placeholder.
  if (auto found = builders_.find(route); found != builders_.end()) return found->second(request, router);
  if (!requestFits(route, request)) return nullptr;
  return makePlaceholderWindow(route, request, router);
}

bool WindowRegistry::requestFits(AppWindow route, const WindowRequest& request) {
  switch (route) {
    case AppWindow::review: return std::holds_alternative<ReviewReply>(request);
    case AppWindow::quickEditor: return std::holds_alternative<QuickEditorRequest>(request);
    case AppWindow::onboarding: return std::holds_alternative<OnboardingRequest>(request);
    default: return true;
  }
}

void WindowRegistry::hideApplication() {
  if (hide_) hide_();
}

}  // namespace quorvel_app::shell_views
