#pragma once
// The stand-in picture of a result without a file icon: a theme symbol per item kind, tinted.

#include <QColor>
#include <QPixmap>

#include "quorvel_app/shell/item.hpp"

namespace quorvel_app::launcher_views {

QPixmap kindSymbol(ItemKind kind, const QColor& tint, int size);

}  // namespace quorvel_app::launcher_views
