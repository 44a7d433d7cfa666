#pragma once
// The manager's list as one Tab stop driven by the keys: the arrows, Home, End and the page keys open the next
// command as a click would (through the unsaved-edits check), and the row with the keyboard is the open one; in
// selection mode they move the keyboard from row to row and Space or Return ticks the row it is on. The ring goes
// round the row with the keyboard, or round the list while no row has it.

#include <cstdint>
#include <functional>

#include <QListView>

namespace quorvel_app::manager_views {

class CommandListModel;

class CommandListView : public QListView {
 public:
  CommandListView(CommandListModel* model, QWidget* parent = nullptr);

  std::function<void(std::int64_t id)> onOpen;    // a key or a click asks for that command
  std::function<void(std::int64_t id)> onToggle;  // selection mode: tick or untick it
  std::function<void()> onEnter;                  // Return outside selection mode: into the editor

  // Puts the keyboard's row on the open command (on the focused row in selection mode, kept) and mirrors what is
  // selected for assistive technology: the open command, or the ticked rows in selection mode.
  void follow();
  bool ringShown() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString& search) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::int64_t idAt(const QModelIndex& index) const;
  QModelIndex rowOf(std::int64_t id) const;
  QModelIndex target(Qt::Key key) const;

  CommandListModel* rows_;
};

}  // namespace quorvel_app::manager_views
