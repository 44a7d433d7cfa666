#pragma once
// Two-state controls. CheckBox: a radius-sm box, a borderStrong outline on surface when unchecked, accentSolid
// with a textOnAccent tick when checked, an optional body label to its right. Toggle: a capsule track, surface3
// with a borderStrong outline when off, accentSolid when on, with a surface knob; an optional body label to its
// left. Both: accent outline under the mouse, a focusRing outline with keyboard focus, faded when disabled. The
// accessible name is the label (or what `setAccessibleName` gives a control without one).

#include <QAbstractButton>

#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {

class CheckBox : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CheckBox(const QString& label = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class Toggle : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Toggle(const QString& label = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvel_app::kit
