/*
 * Keeps at most one window per route and decides when it is built, replaced, brought forward and
 * destroyed. Requests go from show, which may wait for a prompt in the open window, to
 * replaceAndShow, which has the factory build the window. Reviews first need a session reply from
 * the engine. Prompts answer through callbacks holding a weak router and a bare window address,
 * which is looked up again before use. The router must therefore live in a shared_ptr, or those
 * callbacks find nothing, and needs its factory before the first show.
 */
#include "quorvel_app/shell/window_router.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/json_rules.hpp"
#include "quorvel_app/shell/texts.hpp"

namespace quorvel_app {
namespace {

constexpr std::array<std::pair<AppWindow, std::string_view>, 7> kRoutes{{
    {AppWindow::settings, "settings"},
    {AppWindow::manager, "manager"},
    {AppWindow::review, "review"},
    {AppWindow::quickEditor, "quickEditor"},
    {AppWindow::onboarding, "onboarding"},
    {AppWindow::recovery, "recovery"},
    {AppWindow::account, "account"},
}};

// Routes whose window is always built anew for each request.
bool alwaysNew(AppWindow route) { return route == AppWindow::quickEditor || route == AppWindow::review; }

}  // namespace

std::optional<AppWindow> appWindowFromRaw(std::string_view raw) {
  for (const auto& [route, text] : kRoutes) {
    if (text == raw) return route;
  }
  return std::nullopt;
}

std::string_view rawValue(AppWindow route) {
  for (const auto& [candidate, text] : kRoutes) {
    if (candidate == route) return text;
  }
  return {};
}

// "settings" becomes "settings.window". Because the name is built on the kRoutes text, changing a
// row there changes the window's identifier too.
std::string windowIdentifier(AppWindow route) { return std::string(rawValue(route)) + ".window"; }

WindowSpec windowSpec(AppWindow route, const WindowRequest& request) {
  WindowSpec spec;
  spec.identifier = windowIdentifier(route);
  // Sets the values that every route has to choose. Minimum sizes are assigned only for the
  // manager and the account window; the others keep the defaults of WindowSpec.
  auto set = [&spec](std::string_view title, int width, int height, bool miniaturizable, bool resizable) {
    spec.title = std::string(title);
    spec.width = width;
    spec.height = height;
    spec.miniaturizable = miniaturizable;
    spec.resizable = resizable;
  };
  switch (route) {
    case AppWindow::settings: set(texts::settingsWindowTitle, 720, 520, true, false); break;
    case AppWindow::manager:
      set(texts::managerWindowTitle, 1000, 640, true, true);
      spec.minWidth = 860;
      spec.minHeight = 520;
      break;
    case AppWindow::review: set(texts::reviewWindowTitle, 960, 620, true, true); break;
    case AppWindow::quickEditor: {
      const auto* editor = std::get_if<QuickEditorRequest>(&request);
      // A request that is not a QuickEditorRequest counts as a new command, so the editor still
      // gets a title.
      const bool editing = editor != nullptr && editor->kind == QuickEditorRequest::Kind::edit;
      set(editing ? texts::editCommandWindowTitle : texts::newCommandWindowTitle, 520, 360, false, false);
      break;
    }
    case AppWindow::onboarding: set(texts::onboardingWindowTitle, 560, 440, false, false); break;
    case AppWindow::recovery: set(texts::recoveryWindowTitle, 560, 400, false, false); break;
    case AppWindow::account:
      set(Copy::accountWindowTitle(), 760, 560, true, true);
      spec.minWidth = 680;
      spec.minHeight = 480;
      break;
  }
  return spec;
}

WindowRouter::WindowRouter(std::shared_ptr<const Engine> engine, MainQueue& mainQueue)
    : engine_(std::move(engine)), mainQueue_(mainQueue) {}

WindowRouter::~WindowRouter() = default;

void WindowRouter::setFactory(std::shared_ptr<WindowFactory> factory) { factory_ = std::move(factory); }

void WindowRouter::show(AppWindow route, WindowRequest request) {
  if (alwaysNew(route)) {
    if (auto found = windows_.find(route); found != windows_.end()) {
      // Kept so the answer can check that the route still holds the very window that was asked.
      RouterWindow* open = found->second.get();
      std::weak_ptr<WindowRouter> weak = weak_from_this();
      // The prompt answers on a later turn; the request waits in the closures until then.
      auto pending = std::make_shared<WindowRequest>(std::move(request));
      // True means the window has a prompt up and one of the two closures will bring the answer;
      // false means the replacement can go ahead now.
      const bool held = open->holdReplace(
          [weak, route, open, pending] {
            // The window may have been closed or swapped while its prompt was up. The request is
            // then discarded, since the answer was not given for whatever is open now.
            if (auto self = weak.lock(); self && self->window(route) == open) {
              self->replaceAndShow(route, std::move(*pending));
            } else if (self) {
              self->discardRequest(*pending);
            }
          },
          [weak, pending] {
            if (auto self = weak.lock()) self->discardRequest(*pending);
          });
      if (held) return;
      // Nothing was held, so the request is taken back out of the shared holder for the normal
      // path below.
      request = std::move(*pending);
    }
  }
  replaceAndShow(route, std::move(request));
}

// A kept window wins over the request: a review session opened for it is ended, so the engine holds no orphan.
void WindowRouter::discardRequest(const WindowRequest& request) {
  const auto* review = std::get_if<ReviewReply>(&request);
  if (!review || !engine_) return;
  // With exceptions off, unreadable bytes give a discarded value. It is not an object, so the next
  // check ends the method without a call.
  const auto parsed = nlohmann::json::parse(review->bytes, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed.contains("session")) return;
  (void)engine_->callRaw("review.close", json_rules::dump(nlohmann::json{{"session", parsed["session"]}}));
}

void WindowRouter::replaceAndShow(AppWindow route, WindowRequest request) {
  if (alwaysNew(route)) {
    if (auto found = windows_.find(route); found != windows_.end()) {
      // The window leaves the map before it is told to close. If it reports its close during these
      // calls, routeOf no longer finds it, and windowWillClose does not release it a second time.
      auto old = std::move(found->second);
      windows_.erase(found);
      old->replaced();
      old->closeDetached();
      release(std::move(old));
    }
  }
  if (auto found = windows_.find(route); found != windows_.end()) {
    // Only routes that keep their window get here with one open. It comes forward as it is, and
    // the new request is not passed to it.
    found->second->bringToFront();
    return;
  }
  if (!factory_) return;
  auto window = factory_->build(route, request, *this);
  // A factory may decline by returning null; the route then stays closed.
  if (!window) return;
  RouterWindow* shown = window.get();
  // Stored before it is shown, so a callback made while it comes forward already finds its route.
  windows_[route] = std::move(window);
  shown->center();  // only a new window is centred
  shown->bringToFront();
}

bool WindowRouter::isOpen(AppWindow route) const { return windows_.contains(route); }

RouterWindow* WindowRouter::window(AppWindow route) const {
  auto found = windows_.find(route);
  return found == windows_.end() ? nullptr : found->second.get();
}

void WindowRouter::closeWindow(AppWindow route) {
  // A route with no open window is passed over, so commandSaved, reviewApplied and recovered need
  // no check of their own.
  if (auto* open = window(route)) open->close();
}

void WindowRouter::commandSaved(const std::string& alias) {
  closeWindow(AppWindow::quickEditor);
  if (onCommandSaved) onCommandSaved(alias);
}

void WindowRouter::reviewApplied(std::int64_t count) {
  closeWindow(AppWindow::review);
  if (onReviewApplied) onReviewApplied(count);
}

void WindowRouter::recovered(std::int64_t count) {
  closeWindow(AppWindow::recovery);
  if (onRecovered) onRecovered(count);
}

bool WindowRouter::windowShouldClose(RouterWindow& window) {
  // A close of the user's own: a prompt it brings up answers that close, not a quit asked earlier.
  if (quitAsked_ == &window) quitAsked_ = nullptr;
  // Set once the prompt for this close has been answered. Without this test, the performClose that
  // follows a confirmation would bring up the same prompt again.
  if (!closeConfirmed_) {
    RouterWindow* asking = &window;
    std::weak_ptr<WindowRouter> weak = weak_from_this();
    const bool held = window.holdClose([weak, asking] {
      if (auto self = weak.lock(); self && self->routeOf(asking)) self->confirmedClose(*asking);
    });
    // The close is refused for now; after a yes, confirmedClose starts a fresh one.
    if (held) return false;
  }
  // A confirmation is used up by one close, so the next window is asked for itself.
  closeConfirmed_ = false;
  return true;
}

void WindowRouter::confirmedClose(RouterWindow& window) {
  closeConfirmed_ = true;
  std::weak_ptr<WindowRouter> weak = weak_from_this();
  RouterWindow* closing = &window;
  // On a later turn, after the prompt's own action has returned.
  mainQueue_.post([weak, closing] {
    // The window may have gone before this turn. routeOf only compares the address, so
    // performClose runs only on a window the router still owns.
    if (auto self = weak.lock(); self && self->routeOf(closing)) closing->performClose();
  });
}

void WindowRouter::closeAllForQuit(std::function<void()> done) {
  quitAsked_ = nullptr;
  std::weak_ptr<WindowRouter> weak = weak_from_this();
  // Asks one window at a time. A window that holds nothing is passed over and is not closed here.
  for (const auto& [route, window] : windows_) {
    RouterWindow* asking = window.get();
    // The callback only posts work, so the map does not change under this loop even if the answer
    // comes at once.
    const bool held = asking->holdClose([weak, asking, done] {
      auto self = weak.lock();
      if (!self) return;
      // On a later turn, after the prompt's own action has returned.
      self->mainQueue_.post([weak, asking, done] {
        auto self = weak.lock();
        if (!self) return;
        if (self->routeOf(asking)) asking->close();
        // Starts again from the first window, because the map has changed. With two windows that
        // hold, the first pass stops at one, the second at the other, and the third reaches done.
        self->closeAllForQuit(done);
      });
    });
    if (held) {
      // Remembered so that isQuitHeld can tell whether the quit still waits for this window's
      // prompt.
      quitAsked_ = asking;
      return;
    }
  }
  if (done) done();
}

// The order matters: routeOf confirms that the window is still owned before isHoldingClose is
// called on it. Once the prompt is gone the answer turns false, without any callback.
bool WindowRouter::isQuitHeld() const { return quitAsked_ && routeOf(quitAsked_) && quitAsked_->isHoldingClose(); }

void WindowRouter::windowWillClose(RouterWindow& window) {
  window.willClose();
  // A window that replaceAndShow already took out of the map has no route here, so there is
  // nothing left to release.
  if (auto route = routeOf(&window)) {
    auto closed = std::move(windows_[*route]);
    windows_.erase(*route);
    release(std::move(closed));
  }
  // Counted after the removal, so the closing window does not keep the application in view.
  const bool anyVisible =
      std::any_of(windows_.begin(), windows_.end(), [](const auto& entry) { return entry.second->isVisible(); });
  if (!anyVisible && factory_) factory_->hideApplication();
}

std::optional<EngineError> WindowRouter::openReview(const nlohmann::json& params) {
  if (!engine_) return std::nullopt;
  // Runs on the caller's thread and returns only when the engine has replied;
  // openReviewInBackground is the variant that can use the work queue.
  auto reply = engine_->callRaw("review.open", json_rules::dump(params));
  if (!reply) return reply.error();
  show(AppWindow::review, ReviewReply{std::move(*reply)});
  return std::nullopt;
}

std::optional<EngineError> WindowRouter::openReviewDroppedPaths(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::nullopt;
  return openReview({{"paths", paths}, {"source", "drop"}});
}

void WindowRouter::openReviewInBackground(std::string paramsJson, std::function<void(const EngineError&)> onError) {
  if (!engine_) return;
  std::weak_ptr<WindowRouter> weak = weak_from_this();
  // Shows a window, so it has to run where windows may be touched. With a work queue it is posted
  // to the main queue, and it does nothing if the router has gone by then.
  auto finish = [weak, onError](EngineResult<std::string> reply) {
    auto self = weak.lock();
    if (!self) return;
    if (reply) {
      self->show(AppWindow::review, ReviewReply{std::move(*reply)});
    } else if (onError) {
      onError(reply.error());
    }
  };
  // Without a work queue the call is made directly, and finish has run before this method returns.
  if (!work_) {
    finish(engine_->callRaw("review.open", paramsJson));
    return;
  }
  // The engine is held weakly: a call still running at quit must not keep it open.
  work_->run(WorkPriority::userInitiated, [engine = std::weak_ptr<const Engine>(engine_),
                                           params = std::move(paramsJson), finish, weak, &main = mainQueue_] {
    auto alive = engine.lock();
    // With the engine gone the task ends quietly: no window opens and onError is not called.
    if (!alive) return;
    auto reply = alive->callRaw("review.open", params);
    // Gives up the strong reference as soon as the call is over, so the rest of the task does not
    // prolong the engine's life.
    alive.reset();
    if (!weak.lock()) return;
    // The closure is mutable so that the reply can be moved into finish instead of copied.
    main.post([finish, reply = std::move(reply)]() mutable { finish(std::move(reply)); });
  });
}

void WindowRouter::openReviewDroppedPaths(const std::vector<std::string>& paths,
                                          std::function<void(const EngineError&)> onError) {
  if (paths.empty()) return;
  openReviewInBackground(json_rules::dump({{"paths", paths}, {"source", "drop"}}), std::move(onError));
}

std::optional<EngineError> WindowRouter::openReviewImportFile(const std::string& path) {
  return openReview({{"mode", "merge"}, {"path", path}, {"source", "import_file"}});
}

// Compares addresses and never looks inside the window, so a pointer kept from an earlier turn can
// be passed in even after its window was destroyed.
std::optional<AppWindow> WindowRouter::routeOf(const RouterWindow* window) const {
  for (const auto& [route, held] : windows_) {
    if (held.get() == window) return route;
  }
  return std::nullopt;
}

// A window reports its close from inside its own methods, so it is destroyed on a later turn, never under them.
void WindowRouter::release(std::unique_ptr<RouterWindow> window) {
  if (!window) return;
  // Cleared here so that isQuitHeld is not left with the address of a window about to go.
  if (window.get() == quitAsked_) quitAsked_ = nullptr;
  // A std::function must be copyable and a unique_ptr is not, so ownership moves to a shared_ptr.
  // The posted task has an empty body: its capture keeps the window alive until the queue drops
  // the task.
  std::shared_ptr<RouterWindow> held(std::move(window));
  mainQueue_.post([held] {});
}

}  // namespace quorvel_app
