#pragma once
// A bezel-less one-line field on a radius-sm surface2 box, padding s2, at least controlH + s2 tall, with an inner
// outline: 2 points focusRing while focused, 1 point border otherwise. A click anywhere in the box focuses it.

#include <QWidget>

class QLineEdit;

namespace quorvel_app::kit {

class TokenTextField : public QWidget {
  Q_OBJECT
 public:
  explicit TokenTextField(const QString& prompt, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  QLineEdit* lineEdit() const { return edit_; }
  bool isFieldFocused() const;

 Q_SIGNALS:
  void textEdited(const QString& text);
  void submitted();  // Return

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* edit_;
};

// A settings row: the content full width, leading-aligned, at least controlH + s1 tall, s1 above and below.
class SettingsListRow : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsListRow(QWidget* content, QWidget* parent = nullptr);
};

}  // namespace quorvel_app::kit
