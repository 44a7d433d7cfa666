#pragma once
// A bezel-less one-line field on a radius-sm surface2 box, padding s2, at least controlH + s2 tall, with an inner
// outline: 2 points focusRing while focused, 1 point border otherwise (accent under the mouse); disabled, the
// box turns surface3 and the text text3. The whole box is the field, so a click in its padding focuses it.
// Its accessible name is its prompt unless given another. A secure field hides what is typed.

#include <QLineEdit>

namespace quorvel_app::kit {

class TextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextField(const QString& prompt = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The field of a row of kit buttons (a window's toolbar): as tall as they are, controlH, so the row lines up.
class ToolbarField : public TextField {
  Q_OBJECT
 public:
  explicit ToolbarField(const QString& prompt = {}, QWidget* parent = nullptr);
};

class SecureField : public TextField {
  Q_OBJECT
 public:
  // `plain` shows what is typed (a development aid for tests that read the field).
  explicit SecureField(const QString& prompt = {}, bool plain = false, QWidget* parent = nullptr);
};

// A settings row: the content full width, leading-aligned, at least controlH + s1 tall, s1 above and below.
class SettingsListRow : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsListRow(QWidget* content, QWidget* parent = nullptr);
};

}  // namespace quorvel_app::kit
