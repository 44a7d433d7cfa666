#pragma once
// The kit buttons over one look: label in body medium, horizontal padding s3, a radius-sm rounded fill, an
// optional 1-point border, at least `height` tall. States: hover (the hover fill), pressed (fill at opacity 0.8),
// keyboard focus (a 2-point focusRing outline), disabled (the whole button faded, the cursor no longer a hand).
// A link button is its label alone, in accent, underlined under the mouse. A button's accessible name is its label.

#include <optional>

#include <QPushButton>

#include "quorvel_app/kit/symbols.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {

class TokenButton : public QPushButton {
  Q_OBJECT
 public:
  TokenButton(const QString& title, ColorName fill, ColorName hoverFill, ColorName foreground,
              std::optional<ColorName> border, double minimumHeight, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  ColorName fill() const { return fill_; }
  ColorName foregroundColor() const { return foreground_; }
  std::optional<ColorName> border() const { return border_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ColorName fill_;
  ColorName hoverFill_;
  ColorName foreground_;
  std::optional<ColorName> border_;
  double minimumHeight_;
};

// accentSolid fill (accentHover under the mouse), textOnAccent text, controlH tall.
class PrimaryButton : public TokenButton {
  Q_OBJECT
 public:
  explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);
};

// surface fill (surface2 under the mouse), text, a borderStrong border, the given height (0: as tall as its label).
class SecondaryButton : public TokenButton {
  Q_OBJECT
 public:
  SecondaryButton(const QString& title, double height, QWidget* parent = nullptr);
};

// dangerSolid fill (dangerHover under the mouse), textOnAccent text, controlH tall.
class DangerButton : public TokenButton {
  Q_OBJECT
 public:
  explicit DangerButton(const QString& title, QWidget* parent = nullptr);
};

// A text button: the label in body, in `color` (accent by default), underlined under the mouse. On a surface with a
// look of its own (the launcher's panel) it is given that look; otherwise it follows the windows' look.
class LinkButton : public QPushButton {
  Q_OBJECT
 public:
  explicit LinkButton(const QString& title, ColorName color = ColorName::accent, QWidget* parent = nullptr);
  void setColor(ColorName color);
  ColorName color() const { return color_; }
  void setAppearance(std::optional<Appearance> appearance);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ColorName color_;
  std::optional<Appearance> appearance_;
};

// A symbol alone as a controlH square button (a row's remove button): the symbol in text2, a radius-sm surface2 fill
// under the mouse, surface3 while pressed. It has no label, so `description` is its accessible name and tool tip.
class SymbolButton : public QPushButton {
  Q_OBJECT
 public:
  SymbolButton(Symbol symbol, const QString& description, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  Symbol symbol_;
};

}  // namespace quorvel_app::kit
