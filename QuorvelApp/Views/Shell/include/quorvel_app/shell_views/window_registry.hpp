#pragma once
// The router's window factory: each area registers the builder of its window; a route without one opens a
// placeholder window with the route's title, so every route works before its window exists.

#include <functional>
#include <map>
#include <memory>

#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::shell_views {

class WindowRegistry final : public WindowFactory {
 public:
  using Builder = std::function<std::unique_ptr<RouterWindow>(const WindowRequest& request, WindowRouter& router)>;

  void setBuilder(AppWindow route, Builder builder);
  // Hides every top-level window of the application (the desktop then gives the focus to the previous one).
  void setHideApplication(std::function<void()> hide) { hide_ = std::move(hide); }

  std::unique_ptr<RouterWindow> build(AppWindow route, const WindowRequest& request, WindowRouter& router) override;
  void hideApplication() override;

  // The onboarding window's note that the hot key works (set by whoever builds that window).
  void setOnboardingHotkeyHandler(std::function<void()> handler) { onboardingHotkey_ = std::move(handler); }
  void onboardingHotkeyPressed() {
    if (onboardingHotkey_) onboardingHotkey_();
  }

  // Review needs a review reply, the quick editor and onboarding their requests; other routes take any.
  static bool requestFits(AppWindow route, const WindowRequest& request);

 private:
  std::map<AppWindow, Builder> builders_;
  std::function<void()> hide_;
  std::function<void()> onboardingHotkey_;
};

}  // namespace quorvel_app::shell_views
