/*
 * Turns the design tokens into Qt colours, fonts and palettes for the current look. One shared
 * Theme holds the appearance and an optional system accent, and a real change of either emits
 * changed(). color() works out its result from the tokens and these two fields at each call, so a
 * colour fetched earlier stays as it was and has to be fetched again after the signal.
 */
#include "quorvel_app/kit/theme.hpp"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QScreen>

namespace quorvel_app::kit {
namespace {

constexpr double kFullComponent = 255.0;
constexpr double kPointsPerInch = 72.0;
constexpr double kDefaultDpi = 96.0;

quorvel_design::Rgba toRgba(const QColor& color) {
  const QColor rgb = color.toRgb();
  return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

}  // namespace

// The lightness is the HSL one, from 0 to 1; a window colour at exactly 0.5 counts as light.
bool isDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

// Any setting other than the two exact words, the empty one included, follows the palette.
Appearance appearanceFor(std::string_view setting, const QPalette& palette) {
  if (setting == "light") return Appearance::light;
  if (setting == "dark") return Appearance::dark;
  return isDarkPalette(palette) ? Appearance::dark : Appearance::light;
}

QColor toQColor(const quorvel_design::Rgba& rgba) {
  // Rounds to the nearest step, so 0.5 (127.5) becomes 128. Components have to lie within 0 to 1,
  // since QColor is invalid with parts outside 0 to 255.
  auto component = [](double value) { return static_cast<int>(std::lround(value * kFullComponent)); };
  return QColor(component(rgba.red), component(rgba.green), component(rgba.blue), component(rgba.alpha));
}

int qtWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
  }
  return QFont::Normal;
}

Theme::Theme(const quorvel_design::Tokens& tokens, QObject* parent) : QObject(parent), tokens_(tokens) {
  // The windows start in the desktop's look (the application's palette before any theme replaced it).
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Without a GUI application there is no palette to read, and appearance_ keeps its initial
    // value.
    appearance_ = isDarkPalette(QGuiApplication::palette()) ? Appearance::dark : Appearance::light;
  }
}

Theme& Theme::shared() {
  // Made on the first call and not deleted, so widgets destroyed late can still use it. The
  // constructor reads the application's palette, so the first call belongs after the application
  // is made and before applyTo.
  static Theme* theme = new Theme(quorvel_design::Tokens::shared());
  return *theme;
}

void Theme::setAppearance(Appearance appearance) {
  // Setting the same look again emits nothing and spares the listeners a restyle.
  if (appearance == appearance_) return;
  appearance_ = appearance;
  Q_EMIT changed();
}

void Theme::setSystemAccent(std::optional<QColor> accent) {
  if (accent == systemAccent_) return;
  systemAccent_ = std::move(accent);
  Q_EMIT changed();
}

QColor Theme::color(ColorName name) const { return color(name, appearance_); }

QColor Theme::color(ColorName name, Appearance appearance) const {
  std::optional<quorvel_design::Rgba> accent;
  if (systemAccent_) accent = toRgba(*systemAccent_);
  return toQColor(tokens_.color(name, appearance, accent));
}

QString Theme::fontFamily() const { return QString::fromLatin1(defaultFontFamily); }

QFont Theme::font(std::string_view role, FontWeight weight) const { return fontAt(fontSize(role), weight); }

QFont Theme::fontAt(double size, FontWeight weight) const {
  QFont font(fontFamily());
  if (size == std::round(size)) {
    // Qt accepts only pixel sizes above zero, hence the lower limit of 1.
    font.setPixelSize(std::max(1, static_cast<int>(size)));
  } else {
    // A pixel size is whole: a fractional one (the launcher's 12.5 subtitle) becomes the point size that draws
    // that many pixels on this screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : kDefaultDpi;
    // At 96 dpi a size of 12.5 gives 12.5 * 72 / 96 = 9.375 points.
    font.setPointSizeF(size * kPointsPerInch / dpi);
  }
  font.setWeight(static_cast<QFont::Weight>(qtWeight(weight)));
  return font;
}

QPalette Theme::palette(Appearance appearance) const {
  QPalette palette;
  auto set = [&](QPalette::ColorRole role, ColorName name) { palette.setColor(role, color(name, appearance)); };
  set(QPalette::Window, ColorName::bg);
  set(QPalette::WindowText, ColorName::text);
  set(QPalette::Base, ColorName::surface);
  set(QPalette::AlternateBase, ColorName::surface2);
  set(QPalette::Text, ColorName::text);
  set(QPalette::PlaceholderText, ColorName::text3);
  set(QPalette::Button, ColorName::surface);
  set(QPalette::ButtonText, ColorName::text);
  set(QPalette::Highlight, ColorName::accentSolid);
  set(QPalette::HighlightedText, ColorName::textOnAccent);
  set(QPalette::ToolTipBase, ColorName::surface);
  set(QPalette::ToolTipText, ColorName::text);
  set(QPalette::Link, ColorName::accent);
  set(QPalette::Mid, ColorName::border);
  set(QPalette::Dark, ColorName::borderStrong);
  return palette;
}

// Copies the present palette and font into the application; a later change of look reaches it only
// through another call.
void Theme::applyTo(QApplication& app) const {
  app.setPalette(palette());
  app.setFont(font("body"));
}

}  // namespace quorvel_app::kit
