/*
 * Declares the parts that show the launcher's results as painted rows: a model with its own vector
 * of items, a delegate that reads that model through a const pointer, and a list view that holds
 * both plus the hint button. Items, selection and running state have matching entry points on the
 * view and the model.
 */
#pragma once
// The result rows: a list view over a small model with a painting delegate of the fixed row height. No
// scrolling, no mouse selection; the selected row carries the clickable action hint in place of its key cap.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QStyledItemDelegate>

#include "quorvel_app/launcher_views/icon_source.hpp"
#include "quorvel_app/launcher_views/launcher_style.hpp"
#include "quorvel_app/shell/item.hpp"

namespace quorvel_app::launcher_views {

class ResultListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // Numbering starts one past Qt::UserRole (256), so the four roles are 257 to 260 and can't clash
  // with the roles Qt keeps for itself.
  enum Role { ItemRole = Qt::UserRole + 1, RunningRole, SelectedRole, HintWidthRole };

  explicit ResultListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void update(const std::vector<Item>& items, std::int64_t maxResults, int selected);
  void select(int row);
  void refreshRunning();
  void setHint(std::optional<int> row, double width);

  int visibleCount() const { return static_cast<int>(shown_.size()); }
  // Starts at 0 even while there are no rows, so compare it with visibleCount() before handing it
  // to item().
  int selectedIndex() const { return selected_; }
  const std::optional<int>& hintedRow() const { return hintedRow_; }
  // There is no bounds check: row must lie between 0 and visibleCount() - 1, and a negative one
  // becomes a huge index after the cast. The reference points into shown_, so don't keep it across
  // a change of that vector.
  const Item& item(int row) const { return shown_[static_cast<std::size_t>(row)]; }
  std::vector<bool> hasActions() const;

  // Empty until someone sets it, and calling an empty std::function throws, so test it before use.
  std::function<bool(const std::string& key)> isRunning;
  // A raw pointer, null by default; whoever sets it must keep the source alive for as long as the
  // model may use it.
  IconSource* icons = nullptr;
  LauncherStyle style;

 private:
  QPixmap iconFor(int row) const;
  void rowChanged(int row);

  std::vector<Item> shown_;
  std::vector<bool> running_;
  int selected_ = 0;
  std::optional<int> hintedRow_;
  double hintWidth_ = 0;
  // Being mutable, this map and the next can be written from const methods such as data() and
  // iconFor().
  mutable std::unordered_map<std::string, QPixmap> loaded_;
  mutable std::unordered_map<std::string, bool> loading_;
};

class ResultRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ResultRowDelegate(const ResultListModel* model, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const ResultListModel* model_;
};

// "⋯ ⌘K", the small button on the selected row that opens the actions menu.
class ActionHintView : public QWidget {
  Q_OBJECT
 public:
  explicit ActionHintView(QWidget* parent = nullptr);
  void applyStyle(const LauncherStyle& style);
  int preferredWidth() const;
  QString text() const { return text_; }
  std::function<void()> onPress;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  LauncherStyle style_;
};

class ResultListView : public QListView {
  Q_OBJECT
 public:
  explicit ResultListView(QWidget* parent = nullptr);

  void applyStyle(const LauncherStyle& style);
  // This name hides the update() overloads inherited from Qt, so a plain repaint has to be asked
  // for as QWidget::update() or through viewport()->update().
  void update(const std::vector<Item>& items, std::int64_t maxResults, int selected);
  void select(int row);
  void refreshRunning();
  void setShowsActionHint(bool shows);
  // The rectangle of a row in the list's coordinates.
  QRect rowRect(int row) const;

  ResultListModel* resultModel() const { return model_; }
  ActionHintView* actionHint() const { return hint_; }
  QWidget* selectionStatus() const { return status_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeHint();

  ResultListModel* model_;
  ResultRowDelegate* delegate_;
  ActionHintView* hint_;
  QWidget* status_;
  bool showsHint_ = false;
  LauncherStyle style_;
};

}  // namespace quorvel_app::launcher_views
