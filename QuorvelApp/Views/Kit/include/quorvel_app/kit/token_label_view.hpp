#pragma once
// The launcher's small centred label with a frame drawn by style: a row's shortcut hint, the alias badge and
// argument capsule, the action hint. The style is fixed at creation; the user sets the geometry, typically from
// preferredWidth().

#include <QWidget>

class QLabel;

namespace quorvel_app::kit {

class TokenLabelView : public QWidget {
  Q_OBJECT
 public:
  enum class Style { rowShortcut, accentBadge, actionHint };

  explicit TokenLabelView(Style style, QWidget* parent = nullptr);

  Style style() const { return style_; }
  QString text() const;
  void setText(const QString& text);
  QLabel* label() const { return label_; }
  // The label's natural width rounded up, plus twice s2.
  int preferredWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyStyle();

  Style style_;
  QLabel* label_;
};

}  // namespace quorvel_app::kit
