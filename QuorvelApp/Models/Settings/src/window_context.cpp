/*
 * Gives a context open callbacks that forward to the router through a weak pointer, so the context
 * does not keep the router alive.
 */
#include "quorvel_app/settings/window_context.hpp"

namespace quorvel_app::settings {

void connectRouter(WindowContext& context, const std::shared_ptr<WindowRouter>& router) {
  std::weak_ptr<WindowRouter> weak = router;
  context.openImport = [weak](const std::string& path) -> std::optional<EngineError> {
    auto r = weak.lock();
    // A router that is gone gives nullopt, the same as no error.
    return r ? r->openReviewImportFile(path) : std::nullopt;
  };
  context.openRecovery = [weak] {
    if (auto r = weak.lock()) r->show(AppWindow::recovery);
  };
  context.openAccount = [weak] {
    if (auto r = weak.lock()) r->show(AppWindow::account);
  };
}

}  // namespace quorvel_app::settings
