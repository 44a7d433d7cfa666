#pragma once
// The three kit buttons over one look: label in body medium, horizontal padding s3, a radius-sm rounded fill
// (at opacity 0.8 while pressed), an optional 1-point border, at least `height` tall. No hover or disabled look.

#include <optional>

#include <QAbstractButton>

#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {

class TokenButton : public QAbstractButton {
  Q_OBJECT
 public:
  TokenButton(const QString& title, ColorName fill, ColorName foreground, std::optional<ColorName> border,
              double minimumHeight, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  ColorName fill() const { return fill_; }
  ColorName foregroundColor() const { return foreground_; }
  std::optional<ColorName> border() const { return border_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorName fill_;
  ColorName foreground_;
  std::optional<ColorName> border_;
  double minimumHeight_;
};

// accentSolid fill, textOnAccent text, controlH tall.
class PrimaryButton : public TokenButton {
  Q_OBJECT
 public:
  explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);
};

// surface fill, text, a borderStrong border, the given height (0: as tall as its label).
class SecondaryButton : public TokenButton {
  Q_OBJECT
 public:
  SecondaryButton(const QString& title, double height, QWidget* parent = nullptr);
};

// dangerSolid fill, textOnAccent text, controlH tall.
class DangerButton : public TokenButton {
  Q_OBJECT
 public:
  explicit DangerButton(const QString& title, QWidget* parent = nullptr);
};

}  // namespace quorvel_app::kit
