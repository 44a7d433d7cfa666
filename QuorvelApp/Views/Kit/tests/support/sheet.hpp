#pragma once
// Painting widgets into pictures, for colour checks.

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace quorvel_app::kit::testing {

// Paints a widget into an image (for colour checks).
inline QImage paint(QWidget& widget) { return widget.grab().toImage(); }

}  // namespace quorvel_app::kit::testing
