#pragma once

#include <QWidget>

#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::kit {

// Gives a routed window its size. A window that cannot be resized says so to the window manager: it keeps exactly
// that size, and its title bar offers only close and, where it can be minimised, minimise; never maximise.
void applyWindowFrame(QWidget& window, const WindowSpec& spec);

}  // namespace quorvel_app::kit
