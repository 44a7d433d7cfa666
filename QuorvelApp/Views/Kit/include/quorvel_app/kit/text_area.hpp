#pragma once
// A multi-line field drawn as the one-line TextField is: a radius-sm surface2 box, padding s2, an inner outline of
// 2 points focusRing while focused, 1 point border otherwise (accent under the mouse); disabled, the box turns
// surface3 and the text text3. It scrolls when its text is taller than the box. Text is taken verbatim.

#include <QPlainTextEdit>

namespace quorvel_app::kit {

class TextArea : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TextArea(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace quorvel_app::kit
