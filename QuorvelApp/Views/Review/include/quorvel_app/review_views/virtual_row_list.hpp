#pragma once
// A vertical list of fixed-height rows where only the rows in view have widgets: a few row widgets
// are made and re-bound to whichever rows the scroll position shows, so a list of 10,000 rows opens
// and filters as fast as one of 20. For the keyboard the list is one Tab stop: ↑ ↓ Home End and the page keys move
// the current row, Space acts on it.

#include <QAbstractScrollArea>

#include <functional>
#include <vector>

namespace quorvel_app::review_views {

class VirtualRowList : public QAbstractScrollArea {
 public:
  using Make = std::function<QWidget*(QWidget* parent)>;
  using Bind = std::function<void(QWidget* row, int index)>;

  VirtualRowList(int rowHeight, Make make, Bind bind, QWidget* parent = nullptr);

  // The number of rows changed or their contents did: re-binds the rows in view.
  void setCount(int count);
  int count() const { return count_; }
  // Scrolls so that a row is in view.
  void ensureVisible(int index);
  // The widgets in use, top to bottom (for tests and accessibility).
  std::vector<QWidget*> visibleRows() const;
  // The row the keys act on: the current one, or the first while no listed row is current; -1 when none is listed.
  int keyRow() const;
  // Whether the keys act here now: the list has a focus the keyboard gave it, so the key row shows a ring.
  bool ringed() const;

  // The current row's position among the listed rows, -1 when it is not listed.
  std::function<int()> currentIndex;
  // A key made another row current.
  std::function<void(int index)> onChoose;
  // Space on the key row.
  std::function<void(int index)> onSpace;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void relayout();

  int rowHeight_;
  Make make_;
  Bind bind_;
  int count_ = 0;
  std::vector<QWidget*> pool_;
};

}  // namespace quorvel_app::review_views
