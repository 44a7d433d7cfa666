#pragma once
// Router windows without widgets: they remember what the router did to them and close the way a real window
// reports it, so the router's rules are tested headless.

#include <functional>
#include <memory>
#include <vector>

#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::testing {

class FakeRouterWindow : public RouterWindow {
 public:
  FakeRouterWindow(AppWindow route, WindowRequest request, WindowRouter& router);

  void bringToFront() override;
  void center() override;
  bool isVisible() const override { return visible; }
  void close() override;
  void closeDetached() override;
  void performClose() override;
  bool holdClose(const std::function<void()>& confirmedClose) override;
  bool isHoldingClose() const override { return static_cast<bool>(heldConfirm); }
  void willClose() override;
  void replaced() override;
  bool holdReplace(const std::function<void()>& proceed, const std::function<void()>& keep) override;

  AppWindow route;
  WindowRequest request;
  bool visible = false;
  int frontCount = 0;
  int centerCount = 0;
  bool closed = false;
  bool detached = false;
  int willCloseCount = 0;
  int replacedCount = 0;
  // When true, holdClose keeps the window open and remembers the confirming continuation.
  bool holdsWork = false;
  std::function<void()> heldConfirm;
  // The continuations of a held replacement (holdsWork also holds a replacement).
  std::function<void()> heldProceed;
  std::function<void()> heldKeep;

 private:
  WindowRouter& router_;
};

class FakeWindowFactory : public WindowFactory {
 public:
  std::unique_ptr<RouterWindow> build(AppWindow route, const WindowRequest& request, WindowRouter& router) override;
  void hideApplication() override { ++hideCount; }

  // Whether a route's request fits (review: bytes, quickEditor and onboarding: their requests).
  static bool fits(AppWindow route, const WindowRequest& request);

  // Every window built, in order; the router owns them (these pointers die with the windows).
  std::vector<FakeRouterWindow*> built;
  int hideCount = 0;
  // Called with each new window before the router takes it.
  std::function<void(FakeRouterWindow&)> onBuild;
};

}  // namespace quorvel_app::testing
