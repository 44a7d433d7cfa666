#pragma once
// Whether a compositing manager draws the windows (only then can a window fade or have translucent corners).

namespace quorvel_app::launcher_views {

bool windowsAreComposited();

}  // namespace quorvel_app::launcher_views
