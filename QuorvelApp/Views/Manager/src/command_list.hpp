#pragma once
// The manager's command list: a list model over the visible rows and a delegate that paints each row, so a long
// library builds no widget per row and scrolling only paints what is visible.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "quorvel_app/manager/managed_command.hpp"

namespace quorvel_app::manager_views {

class CommandListModel : public QAbstractListModel {
 public:
  enum Role { IdRole = Qt::UserRole + 1, IdentifierRole };

  using QAbstractListModel::QAbstractListModel;
  // The rows are a window over the manager model's own list: nothing is copied per row.
  void setRows(manager::RowList rows);
  void setMarks(bool selecting, std::set<std::int64_t> selection, std::optional<std::int64_t> current);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const manager::ManagedCommand& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  const manager::RowList& rows() const { return rows_; }
  bool selecting() const { return selecting_; }
  bool isTicked(std::int64_t id) const { return selection_.contains(id); }
  bool isCurrent(std::int64_t id) const { return current_ == id; }
  const std::optional<std::int64_t>& current() const { return current_; }

 private:
  manager::RowList rows_;
  bool selecting_ = false;
  std::set<std::int64_t> selection_;
  std::optional<std::int64_t> current_;
};

class CommandRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The type label a row shows: the kind's label, or the raw type text when it names no kind.
QString typeLabel(const std::string& commandType);

}  // namespace quorvel_app::manager_views
