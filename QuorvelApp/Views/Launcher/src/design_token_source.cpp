/*
 * Turns token names into Qt values: a colour name is resolved for the light or dark look with the
 * accent, and a size key picks one launcher field. Unknown names raise no error; colours become
 * black and sizes 0.
 */
#include "quorvel_app/launcher_views/design_token_source.hpp"

#include <QApplication>

namespace quorvel_app::launcher_views {

QColor DesignTokenSource::color(const std::string& name, bool dark) const {
  const auto which = quorvel_design::colorNameFromRaw(name);
  if (!which) return QColor(Qt::black);
  const auto c =
      tokens_.color(*which, dark ? quorvel_design::Appearance::dark : quorvel_design::Appearance::light, accent_);
  // fromRgbF expects channels from 0 to 1, not 0 to 255.
  return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                          static_cast<float>(c.alpha));
}

double DesignTokenSource::launcherSize(const std::string& key) const {
  const auto& l = tokens_.launcher();
  // Keys must match exactly, case included: "rowheight" would fall through to 0.
  if (key == "width") return l.width;
  if (key == "inputHeight") return l.inputHeight;
  if (key == "rowHeight") return l.rowHeight;
  if (key == "rowSpacing") return l.rowSpacing;
  if (key == "padding") return l.padding;
  if (key == "topFraction") return l.topFraction;
  return 0;
}

// The application font: the app sets the interface's CJK family once at start-up.
QString DesignTokenSource::fontFamily() const { return QApplication::font().family(); }

}  // namespace quorvel_app::launcher_views
