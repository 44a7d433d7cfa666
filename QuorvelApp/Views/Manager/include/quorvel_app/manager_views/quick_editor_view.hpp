#pragma once
// The quick editor's content: a type chooser, the fields of the chosen type, an error bar and "取消" / "保存",
// over a QuickEditorModel. It keeps no state of its own.

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "quorvel_app/manager/quick_editor_model.hpp"

class QAbstractButton;
class QPushButton;

namespace quorvel_app::kit {
class InfoBar;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views {

class DraftFields;

class QuickEditorView : public QWidget {
 public:
  QuickEditorView(std::shared_ptr<manager::QuickEditorModel> model, std::function<void(const std::string&)> onSaved,
                  std::function<void()> onCancel, QWidget* parent = nullptr);
  ~QuickEditorView() override;

  manager::QuickEditorModel& model() { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<manager::QuickEditorModel> model_;
  std::function<void(const std::string&)> onSaved_;
  std::function<void()> onCancel_;
  manager::QuickEditorModel::Token token_ = 0;
  kit::InfoBar* error_ = nullptr;
  DraftFields* fields_ = nullptr;
  QAbstractButton* save_ = nullptr;
  bool painted_ = false;
};

}  // namespace quorvel_app::manager_views
