#pragma once
// The recovery window's root widget: the checked backups as radio rows, the confirmation and the
// replacement of the damaged command library.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "quorvel_app/review/recovery_model.hpp"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel_app::review_views {

class RecoveryView : public QWidget {
 public:
  RecoveryView(std::shared_ptr<review::RecoveryModel> model, std::function<void(std::int64_t)> onRestored,
               std::function<void()> onLater, QWidget* parent = nullptr);
  ~RecoveryView() override;

  // "恢复所选": asks, then restores.
  void requestRestore();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<review::RecoveryModel> model_;
  std::function<void(std::int64_t)> onRestored_;
  std::function<void()> onLater_;
  std::uint64_t connection_ = 0;
  QVBoxLayout* body_ = nullptr;
  QWidget* dynamic_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace quorvel_app::review_views
