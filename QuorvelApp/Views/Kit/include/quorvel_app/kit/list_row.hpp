#pragma once
// A row of a list: its content laid out inside, a background of rowSelected while it is the current row and of
// surface2 under the mouse, a 1-point border line along its bottom edge when asked, a focusRing outline with
// keyboard focus. A click anywhere in it that no child takes is `activated`.

#include <QWidget>

#include "quorvel_app/kit/theme.hpp"

class QBoxLayout;

namespace quorvel_app::kit {

class ListRow : public QWidget {
  Q_OBJECT
 public:
  explicit ListRow(QWidget* parent = nullptr);

  bool isCurrent() const { return current_; }
  void setCurrent(bool current);
  void setBottomDivider(bool shown);

 Q_SIGNALS:
  void activated();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool current_ = false;
  bool divider_ = false;
};

// A thin line in the border colour: 1 point high (horizontal) or wide (vertical).
class Divider : public QWidget {
  Q_OBJECT
 public:
  explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A rounded box behind its children: a token colour and radius, following the look.
class Panel : public QWidget {
  Q_OBJECT
 public:
  explicit Panel(ColorName fill, const char* radius = "md", QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorName fill_;
  const char* radius_;
};

}  // namespace quorvel_app::kit
