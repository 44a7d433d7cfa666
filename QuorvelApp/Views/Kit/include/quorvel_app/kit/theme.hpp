#pragma once
// The tokens as Qt sees them: colours for the light or dark look, fonts at the tokens' sizes, and the palette and
// font given to the application. Every kit control and view reads its colours and sizes from here.
//
// The look of `shared()` is the windows' look: it follows the desktop (the application's palette as it was before
// the theme replaced it), or the look forced for the whole application. The launcher's appearance setting does not
// reach it: the launcher styles its panel itself. A change of look repaints every kit control at once.

#include <optional>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

#include "quorvel_design/tokens.hpp"

class QApplication;

namespace quorvel_app::kit {

using quorvel_design::Appearance;
using quorvel_design::ColorName;
using quorvel_design::FontWeight;

// The font family used when the tokens name the system font: the interface is Chinese, so a CJK family.
inline constexpr const char* defaultFontFamily = "Noto Sans CJK SC";

// Dark when the palette's window colour is darker than mid grey.
bool isDarkPalette(const QPalette& palette);
// The look for the `appearance` setting ("system", "light", "dark"); "system" (and anything else) follows the
// palette.
Appearance appearanceFor(std::string_view setting, const QPalette& palette);

QColor toQColor(const quorvel_design::Rgba& rgba);
int qtWeight(FontWeight weight);

class Theme : public QObject {
  Q_OBJECT
 public:
  explicit Theme(const quorvel_design::Tokens& tokens, QObject* parent = nullptr);

  // The theme over Tokens::shared().
  static Theme& shared();

  const quorvel_design::Tokens& tokens() const { return tokens_; }

  Appearance appearance() const { return appearance_; }
  // The windows' look; emits changed() when it differs.
  void setAppearance(Appearance appearance);
  // The accent colour the user chose for the desktop; none by default (the tokens' own accent).
  void setSystemAccent(std::optional<QColor> accent);

  QColor color(ColorName name) const;
  QColor color(ColorName name, Appearance appearance) const;

  double space(std::string_view key) const { return tokens_.space(key); }
  double radius(std::string_view key) const { return tokens_.radius(key); }
  double size(std::string_view key) const { return tokens_.size(key); }
  double motion(std::string_view key) const { return tokens_.motion(key); }
  double fontSize(std::string_view role) const { return tokens_.fontSize(role); }

  QString fontFamily() const;
  // The family at the role's size and the given weight. Token sizes are logical pixels, like every other
  // metric of the tokens (a macOS point), so they are pixel sizes here, independent of the screen's dpi.
  QFont font(std::string_view role, FontWeight weight = FontWeight::regular) const;
  QFont fontAt(double size, FontWeight weight = FontWeight::regular) const;

  // A palette for the current look (window, base, text, button, highlight...), or for a given one (a surface with
  // a look of its own, such as the launcher's panel, hands it to what it opens).
  QPalette palette() const { return palette(appearance_); }
  QPalette palette(Appearance appearance) const;
  // Gives the application the palette and the font (body size); call again after setAppearance.
  void applyTo(QApplication& app) const;

 Q_SIGNALS:
  void changed();

 private:
  const quorvel_design::Tokens& tokens_;
  Appearance appearance_ = Appearance::light;
  std::optional<QColor> systemAccent_;
};

}  // namespace quorvel_app::kit
