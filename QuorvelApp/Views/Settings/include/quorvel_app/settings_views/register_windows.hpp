#pragma once
// What the app calls once at start-up to put the real settings (0), review (2), onboarding (4) and
// recovery (5) windows behind the router.

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "quorvel_app/settings/window_context.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"

namespace quorvel_app::settings_views {

// Registers the four builders and the onboarding window's hot-key note. `onCloud` receives the
// cloud-join answer of an applied restore from the cloud (the account window's model).
void registerWindows(shell_views::WindowRegistry& registry, std::shared_ptr<settings::WindowContext> context,
                     std::function<void(const nlohmann::json&)> onCloud = {});

}  // namespace quorvel_app::settings_views
