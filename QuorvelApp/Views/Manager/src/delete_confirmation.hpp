#pragma once
// The confirmation before commands are deleted: "删除" keeps the destructive colour, while the safe "取消" is the
// default button and has the focus, so that Space or Return never deletes by accident. Escape cancels.

#include <QString>

class QPushButton;
class QWidget;

namespace quorvel_app::kit {
class Confirmation;
}

namespace quorvel_app::manager_views {

struct DeleteConfirmation {
  kit::Confirmation* box = nullptr;  // deletes itself when closed; not shown yet
  QPushButton* remove = nullptr;
};

DeleteConfirmation makeDeleteConfirmation(QWidget* parent, const QString& title);

}  // namespace quorvel_app::manager_views
