#pragma once
// The review window's detail pane for one row: origin, reason, the editor of the four main texts,
// the resolution of a conflict and the existing command. Its own state is the four field texts.
// A newer copy of the row redraws the parts in place, so a control the keyboard is on stays under it.

#include <QScrollArea>

#include <memory>
#include <vector>

#include "quorvel_app/review/review_model.hpp"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel_app::kit {
class ChoiceBar;
class InfoBar;
}  // namespace quorvel_app::kit

namespace quorvel_app::review_views {

class ReviewDetail : public QScrollArea {
 public:
  ReviewDetail(std::shared_ptr<review::ReviewModel> model, const review::ReviewRow& row, QWidget* parent = nullptr);

  std::int64_t key() const { return row_.key; }
  // A newer copy of the same row: the parts drawn from the row follow it, the typed texts stay.
  void update(const review::ReviewRow& row);
  bool isDirty() const;
  void save();
  // The controls that can take the keyboard, in reading order.
  std::vector<QWidget*> focusChain() const;

 private:
  void rebuild();
  void fill();
  void refreshSave();

  std::shared_ptr<review::ReviewModel> model_;
  review::ReviewRow row_;
  // Which parts the row has: another shape builds the page anew.
  std::string shape_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* page_ = nullptr;
  QLabel* origin_ = nullptr;
  kit::InfoBar* reason_ = nullptr;
  QPushButton* save_ = nullptr;
  kit::ChoiceBar* resolution_ = nullptr;
  QLabel* existing_ = nullptr;
  QLabel* existingTarget_ = nullptr;
  QString texts_[4];
};

// (value, label) pairs of the resolution choice: skip, overwrite (only with a conflicting command), keep both.
std::vector<std::pair<std::string, std::string>> resolutionOptions(const review::ReviewRow& row);

}  // namespace quorvel_app::review_views
