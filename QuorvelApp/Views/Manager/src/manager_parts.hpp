#pragma once
// Small parts of the manager window: a sidebar navigation entry, the account line and the drop overlay.

#include <functional>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "quorvel_app/kit/symbols.hpp"
#include "quorvel_app/manager/managed_command.hpp"

class QPainter;

namespace quorvel_app::manager_views {

// Symbol, title, and the count at the trailing edge; the symbol and title in accent and semibold while selected,
// in text otherwise, in the window's current look.
class NavEntry : public QPushButton {
 public:
  NavEntry(kit::Symbol symbol, const QString& title, int count, bool selected, QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  // ↑ and ↓ ask for the entry before or after this one (-1, +1).
  std::function<void(int step)> onStep;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  kit::Symbol symbol_;
  QString title_;
  int count_;
  bool selected_;
};

// The one-line account summary: the person symbol and the text, or an avatar with the address and a tone dot.
class AccountLine : public QPushButton {
 public:
  AccountLine(const manager::AccountEntry& entry, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintContent(QPainter& painter);
  manager::AccountEntry entry_;
};

// "松开鼠标，添加 N 个项目" over the whole window while files are dragged over it; takes no mouse events.
class DropOverlay : public QWidget {
 public:
  explicit DropOverlay(QWidget* parent);
  void setCount(int count);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_ = 0;
};

}  // namespace quorvel_app::manager_views
