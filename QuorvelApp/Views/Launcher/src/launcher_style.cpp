/*
 * Collects theme values into two plain structures: the sizes for layout, and the full look for one
 * appearance. launcherStyle takes its sizes from launcherMetrics, so the two agree, and adds
 * colours, fonts and radii. The results are snapshots, so a theme change shows only after a new
 * call.
 */
#include "quorvel_app/launcher_views/launcher_style.hpp"

namespace quorvel_app::launcher_views {

using kit::ColorName;
using kit::FontWeight;

// Sizes do not depend on light or dark, so no appearance is asked for. The controller gets this
// same function as its source of metrics.
launcher::LauncherMetrics launcherMetrics() {
  const kit::Theme& theme = kit::Theme::shared();
  const auto& sizes = theme.tokens().launcher();
  launcher::LauncherMetrics m;
  m.width = sizes.width;
  m.inputHeight = sizes.inputHeight;
  m.padding = sizes.padding;
  m.rowSpacing = sizes.rowSpacing;
  m.topFraction = sizes.topFraction;
  m.rowHeight = quorvel_design::Tokens::launcherStyle().resultRowHeight;
  m.s2 = theme.space("s2");
  m.s3 = theme.space("s3");
  m.s4 = theme.space("s4");
  m.cornerRadius = theme.radius("xl");
  m.fadeSeconds = theme.motion("fast");
  return m;
}

LauncherStyle launcherStyle(kit::Appearance appearance) {
  const kit::Theme& theme = kit::Theme::shared();
  const auto& text = quorvel_design::Tokens::launcherStyle();
  LauncherStyle s;
  s.appearance = appearance;
  s.metrics = launcherMetrics();
  s.iconSize = text.iconSize;
  s.radiusMd = theme.radius("md");
  s.radiusSm = theme.radius("sm");
  // Looks colours up for the requested appearance, not the theme's current one, so the launcher
  // can be dark while other windows are light.
  const auto c = [&](ColorName name) { return theme.color(name, appearance); };
  s.surface = c(ColorName::surface);
  s.text = c(ColorName::text);
  s.text2 = c(ColorName::text2);
  s.text3 = c(ColorName::text3);
  s.accent = c(ColorName::accent);
  s.accentBg = c(ColorName::accentBg);
  s.rowSelected = c(ColorName::rowSelected);
  s.successFg = c(ColorName::successFg);
  s.successSolid = c(ColorName::successSolid);
  s.textOnAccent = c(ColorName::textOnAccent);
  s.dangerFg = c(ColorName::dangerFg);
  s.dangerBg = c(ColorName::dangerBg);
  s.separator = c(ColorName::border);
  s.searchFont = theme.fontAt(text.searchFontSize, text.searchFontWeight);
  s.titleFont = theme.fontAt(text.titleFontSize, text.titleFontWeight);
  s.subtitleFont = theme.fontAt(text.subtitleFontSize);
  s.captionMedium = theme.font("caption", FontWeight::medium);
  s.microSemibold = theme.font("micro", FontWeight::semibold);
  s.sectionSemibold = theme.font("section", FontWeight::semibold);
  s.bodyFont = theme.font("body");
  s.bodyMedium = theme.font("body", FontWeight::medium);
  // The actions menu is styled with this whole palette, not with the single colours above.
  s.palette = theme.palette(appearance);
  return s;
}

}  // namespace quorvel_app::launcher_views
