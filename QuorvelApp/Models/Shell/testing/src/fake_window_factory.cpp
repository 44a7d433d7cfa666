/*
 * Windows record what is done to them and report closing to the router, which decides whether a
 * requested close may go ahead. performClose asks the router first, close skips the question but
 * reports, and closeDetached does neither. The factory keeps plain pointers to its windows for
 * tests, while ownership passes to the caller.
 */
#include "quorvel_app/shell/testing/fake_window_factory.hpp"

namespace quorvel_app::testing {

FakeRouterWindow::FakeRouterWindow(AppWindow route, WindowRequest request, WindowRouter& router)
    : route(route), request(std::move(request)), router_(router) {}

void FakeRouterWindow::bringToFront() {
  visible = true;
  ++frontCount;
}

void FakeRouterWindow::center() { ++centerCount; }

void FakeRouterWindow::close() {
  if (closed) return;
  // Set before the router is told, so a close that comes back from it returns at once and the
  // closing is reported once.
  closed = true;
  visible = false;
  router_.windowWillClose(*this);
}

void FakeRouterWindow::closeDetached() {
  closed = true;
  detached = true;
  visible = false;
}

void FakeRouterWindow::performClose() {
  if (router_.windowShouldClose(*this)) close();
}

bool FakeRouterWindow::holdClose(const std::function<void()>& confirmedClose) {
  // False means nothing is held and no continuation is stored.
  if (!holdsWork) return false;
  heldConfirm = confirmedClose;
  return true;
}

void FakeRouterWindow::willClose() { ++willCloseCount; }

void FakeRouterWindow::replaced() { ++replacedCount; }

bool FakeRouterWindow::holdReplace(const std::function<void()>& proceed, const std::function<void()>& keep) {
  if (!holdsWork) return false;
  heldProceed = proceed;
  heldKeep = keep;
  return true;
}

bool FakeWindowFactory::fits(AppWindow route, const WindowRequest& request) {
  switch (route) {
    case AppWindow::review: return std::holds_alternative<ReviewReply>(request);
    case AppWindow::quickEditor: return std::holds_alternative<QuickEditorRequest>(request);
    case AppWindow::onboarding: return std::holds_alternative<OnboardingRequest>(request);
    // The remaining routes accept any request.
    default: return true;
  }
}

std::unique_ptr<RouterWindow> FakeWindowFactory::build(AppWindow route, const WindowRequest& request,
                                                       WindowRouter& router) {
  // A misfit yields no window, and neither built nor onBuild sees it.
  if (!fits(route, request)) return nullptr;
  auto window = std::make_unique<FakeRouterWindow>(route, request, router);
  // The pointer stays valid when the unique_ptr is moved to the caller, since the window itself
  // does not move.
  built.push_back(window.get());
  if (onBuild) onBuild(*window);
  return window;
}

}  // namespace quorvel_app::testing
