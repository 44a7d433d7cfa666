#pragma once
// The import review window's root widget over one ReviewModel: header, filter and batch bars, the
// list of candidate rows (only the rows in view have widgets), the detail pane and the bottom bar
// with the summary and the apply button. Tab runs in reading order: header, filters, search, batch buttons, the
// list (one stop), the detail's controls, then 取消 and 添加.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "quorvel_app/review/review_model.hpp"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel_app::kit {
class ChoiceBar;
class LinkButton;
}  // namespace quorvel_app::kit

namespace quorvel_app::review_views {

class ReviewDetail;
class VirtualRowList;

class ReviewView : public QWidget {
 public:
  ReviewView(std::shared_ptr<review::ReviewModel> model, std::function<void(std::int64_t)> onApplied,
             std::function<void()> onCancel, QWidget* parent = nullptr);
  ~ReviewView() override;

  const std::shared_ptr<review::ReviewModel>& model() const { return model_; }
  // The apply button's action: asks first when it overwrites or replaces, else applies at once.
  void requestApply();
  VirtualRowList* list() const { return list_; }
  ReviewDetail* detail() const { return detail_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void changed(review::ReviewField field);
  void refreshFilters();
  void refreshList();
  void refreshDetail();
  void refreshBottom();
  void chainTabs();
  void confirm();
  // The position of the model's current row among the listed rows, -1 when it is not listed.
  int currentIndex() const;

  std::shared_ptr<review::ReviewModel> model_;
  std::function<void(std::int64_t)> onApplied_;
  std::function<void()> onCancel_;
  std::uint64_t connection_ = 0;
  // Positions in the model's rows: they stay right when the model takes an equal list without telling.
  std::vector<std::size_t> listed_;
  bool confirming_ = false;

  QLabel* source_ = nullptr;
  kit::ChoiceBar* mode_ = nullptr;
  std::vector<kit::LinkButton*> filters_;
  QLineEdit* search_ = nullptr;
  std::vector<QWidget*> batch_;
  VirtualRowList* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* detailHost_ = nullptr;
  ReviewDetail* detail_ = nullptr;
  QLabel* pickRow_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* blocked_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace quorvel_app::review_views
