#pragma once
// A pop-up choice: a closed box that shows the chosen option and opens the list of options on a click, Space or the
// arrow keys (the combo box's keyboard), drawn as a secondary button is: a radius-sm surface box (surface2 under the
// mouse) with a 1-point borderStrong outline, the option in body text and the up-down chevrons in text2 at its
// trailing edge, controlH tall; a focusRing outline with keyboard focus; faded when disabled. The open list takes
// its colours from the look too.

#include <QComboBox>

namespace quorvel_app::kit {

class PopUpButton : public QComboBox {
  Q_OBJECT
 public:
  explicit PopUpButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvel_app::kit
