#pragma once
// The icons drawn for paths that have no readable picture of their own.

#include <QImage>

#include "quorvel_app/kit/icon_source_path.hpp"

namespace quorvel_app::kit::detail {

// Safe off the main thread: paints into a QImage with the built-in light colours.
QImage drawGenericIcon(GenericIcon kind, int size);

}  // namespace quorvel_app::kit::detail
