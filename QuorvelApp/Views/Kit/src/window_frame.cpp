/*
 * Applies a window's size and, when it is not resizable, its title bar buttons; a width or height
 * of zero or less leaves the window unchanged.
 */
#include "quorvel_app/kit/window_frame.hpp"

namespace quorvel_app::kit {

void applyWindowFrame(QWidget& window, const WindowSpec& spec) {
  if (spec.width <= 0 || spec.height <= 0) return;
  if (spec.resizable) {
    window.resize(spec.width, spec.height);
    return;
  }
  window.setFixedSize(spec.width, spec.height);
  Qt::WindowFlags flags =
      Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (spec.miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
  // Qt hides a visible window when its flags change, so this belongs before show().
  window.setWindowFlags(flags);
}

}  // namespace quorvel_app::kit
