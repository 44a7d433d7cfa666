#pragma once
// The argument list of the manager's editor: one field per argument (arguments may contain spaces), a remove
// button per row and "添加参数". Rows are identified by position only.

#include <functional>
#include <vector>

#include <QWidget>

#include "quorvel_app/manager/command_draft.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace quorvel_app::kit {
class TextField;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views {

class ArgsEditor : public QWidget {
 public:
  using Edit = std::function<void(const std::function<void(manager::CommandDraft&)>&)>;
  ArgsEditor(Edit edit, QWidget* parent = nullptr);
  // Rebuilds the rows when their number changed, else copies the texts that differ. Read-only rows can be
  // selected and copied but neither edited, removed nor added to.
  void show(const std::vector<std::string>& args, bool readOnly = false);

 private:
  Edit edit_;
  QVBoxLayout* rowsLayout_;
  QAbstractButton* add_;
  std::vector<QWidget*> rows_;
  std::vector<kit::TextField*> fields_;
  std::vector<QWidget*> removes_;
};

}  // namespace quorvel_app::manager_views
