#pragma once
// The colours, fonts and sizes the launcher's widgets draw with, read from the design tokens in one place. The
// tokens arrive through TokenSource so the widgets never hold a colour or size of their own.

#include <memory>
#include <string>

#include <QColor>
#include <QFont>

#include "quorvel_app/launcher/geometry.hpp"

namespace quorvel_app::launcher_views {

// What the launcher reads of the design tokens (the app hands over the shared token tables).
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual QColor color(const std::string& name, bool dark) const = 0;
  virtual double space(const std::string& key) const = 0;       // 0 when missing
  virtual double radius(const std::string& key) const = 0;      // 0 when missing
  virtual double fontSize(const std::string& role) const = 0;   // 13 when missing
  virtual double motion(const std::string& key) const = 0;      // 0 when missing
  virtual double launcherSize(const std::string& key) const = 0;  // "width", "inputHeight", "padding", ...
  // The launcher's text metrics.
  virtual double searchFontSize() const = 0;
  virtual double titleFontSize() const = 0;
  virtual double subtitleFontSize() const = 0;
  virtual double resultRowHeight() const = 0;
  virtual double iconSize() const = 0;
  virtual QString fontFamily() const = 0;
};

// The token source the launcher's views use; the app installs it before the first panel is made.
void setTokenSource(std::shared_ptr<const TokenSource> source);
const TokenSource& tokenSource();

struct LauncherStyle {
  bool dark = false;
  launcher::LauncherMetrics metrics;
  double iconSize = 0;
  double radiusMd = 0;
  double radiusSm = 0;

  QColor surface, text, text2, text3, accent, accentBg, rowSelected, successFg, successSolid, textOnAccent, dangerFg,
      dangerBg, separator;

  QFont searchFont, titleFont, subtitleFont, captionMedium, microSemibold, sectionSemibold, bodyFont, bodyMedium;
};

// The launcher's sizes from the tokens.
launcher::LauncherMetrics launcherMetrics(const TokenSource& tokens);
// The style for the light or the dark look.
LauncherStyle launcherStyle(bool dark);

}  // namespace quorvel_app::launcher_views
