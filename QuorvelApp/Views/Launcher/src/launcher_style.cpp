#include "quorvel_app/launcher_views/launcher_style.hpp"

#include <cassert>

#include <QGuiApplication>
#include <QScreen>

namespace quorvel_app::launcher_views {

namespace {

std::shared_ptr<const TokenSource>& installed() {
  static std::shared_ptr<const TokenSource> source;
  return source;
}

// Token font sizes are logical pixels, the unit of every other size; a Qt point depends on the screen's dpi
// (96 on most Linux desktops), so the size is converted instead of being taken as points.
QFont font(const TokenSource& t, double size, QFont::Weight weight) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  QFont f(t.fontFamily());
  f.setPointSizeF(size * 72.0 / dpi);
  f.setWeight(weight);
  return f;
}

}  // namespace

void setTokenSource(std::shared_ptr<const TokenSource> source) { installed() = std::move(source); }

const TokenSource& tokenSource() {
  assert(installed() && "the launcher's token source is installed at start-up");
  return *installed();
}

launcher::LauncherMetrics launcherMetrics(const TokenSource& t) {
  launcher::LauncherMetrics m;
  m.width = t.launcherSize("width");
  m.inputHeight = t.launcherSize("inputHeight");
  m.padding = t.launcherSize("padding");
  m.rowSpacing = t.launcherSize("rowSpacing");
  m.topFraction = t.launcherSize("topFraction");
  m.rowHeight = t.resultRowHeight();
  m.s2 = t.space("s2");
  m.s3 = t.space("s3");
  m.s4 = t.space("s4");
  m.cornerRadius = t.radius("xl");
  m.fadeSeconds = t.motion("fast");
  return m;
}

LauncherStyle launcherStyle(bool dark) {
  const TokenSource& t = tokenSource();
  LauncherStyle s;
  s.dark = dark;
  s.metrics = launcherMetrics(t);
  s.iconSize = t.iconSize();
  s.radiusMd = t.radius("md");
  s.radiusSm = t.radius("sm");
  const auto c = [&](const char* name) { return t.color(name, dark); };
  s.surface = c("surface");
  s.text = c("text");
  s.text2 = c("text2");
  s.text3 = c("text3");
  s.accent = c("accent");
  s.accentBg = c("accentBg");
  s.rowSelected = c("rowSelected");
  s.successFg = c("successFg");
  s.successSolid = c("successSolid");
  s.textOnAccent = c("textOnAccent");
  s.dangerFg = c("dangerFg");
  s.dangerBg = c("dangerBg");
  s.separator = c("border");
  s.searchFont = font(t, t.searchFontSize(), QFont::Normal);
  s.titleFont = font(t, t.titleFontSize(), QFont::Medium);
  s.subtitleFont = font(t, t.subtitleFontSize(), QFont::Normal);
  s.captionMedium = font(t, t.fontSize("caption"), QFont::Medium);
  s.microSemibold = font(t, t.fontSize("micro"), QFont::DemiBold);
  s.sectionSemibold = font(t, t.fontSize("section"), QFont::DemiBold);
  s.bodyFont = font(t, t.fontSize("body"), QFont::Normal);
  s.bodyMedium = font(t, t.fontSize("body"), QFont::Medium);
  return s;
}

}  // namespace quorvel_app::launcher_views
