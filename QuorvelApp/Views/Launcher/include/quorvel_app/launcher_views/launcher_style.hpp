#pragma once
// The colours, fonts and sizes the launcher's widgets draw with, read from the kit's theme in one place, so the
// widgets never hold a colour or size of their own. The panel has a look of its own (the appearance setting), so
// its colours are taken for that look rather than the windows' one.

#include <QColor>
#include <QFont>
#include <QPalette>

#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/launcher/geometry.hpp"

namespace quorvel_app::launcher_views {

struct LauncherStyle {
  kit::Appearance appearance = kit::Appearance::light;
  launcher::LauncherMetrics metrics;
  double iconSize = 0;
  double radiusMd = 0;
  double radiusSm = 0;

  QColor surface, text, text2, text3, accent, accentBg, rowSelected, successFg, successSolid, textOnAccent, dangerFg,
      dangerBg, separator;

  QFont searchFont, titleFont, subtitleFont, captionMedium, microSemibold, sectionSemibold, bodyFont, bodyMedium;

  // The palette of the panel's look, for what the panel opens (its actions menu, its alerts).
  QPalette palette;
};

// The launcher's sizes from the tokens.
launcher::LauncherMetrics launcherMetrics();
// The style for the light or the dark look.
LauncherStyle launcherStyle(kit::Appearance appearance);

}  // namespace quorvel_app::launcher_views
