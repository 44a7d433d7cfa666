#pragma once
// The argument list of the manager's editor: one field per argument (arguments may contain spaces), a remove
// button per row and "添加参数". Rows are identified by position only.

#include <functional>
#include <vector>

#include <QWidget>

#include "quorvel_app/manager/command_draft.hpp"

class QLineEdit;
class QVBoxLayout;

namespace quorvel_app::manager_views {

class ArgsEditor : public QWidget {
 public:
  using Edit = std::function<void(const std::function<void(manager::CommandDraft&)>&)>;
  ArgsEditor(Edit edit, QWidget* parent = nullptr);
  // Rebuilds the rows when their number changed, else copies the texts that differ.
  void show(const std::vector<std::string>& args);

 private:
  Edit edit_;
  QVBoxLayout* rowsLayout_;
  std::vector<QWidget*> rows_;
  std::vector<QLineEdit*> fields_;
};

}  // namespace quorvel_app::manager_views
