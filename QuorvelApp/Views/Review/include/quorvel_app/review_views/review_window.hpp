#pragma once
// The review and recovery windows as router windows, and the builders the app registers for routes
// 2 and 5.

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::review_views {

// Route 2: the request must be a review reply, else no window. `onCloud` receives the cloud-join
// answer of an applied restore from the cloud. A newer import asks before it replaces a review
// whose session the user has changed.
std::unique_ptr<RouterWindow> buildReviewWindow(const WindowRequest& request, WindowRouter& router,
                                                std::shared_ptr<const Engine> engine, Background background,
                                                std::function<void(const nlohmann::json&)> onCloud = {});

// Route 5: lists the backups before the window shows.
std::unique_ptr<RouterWindow> buildRecoveryWindow(WindowRouter& router, std::shared_ptr<const Engine> engine,
                                                  Background background);

}  // namespace quorvel_app::review_views
