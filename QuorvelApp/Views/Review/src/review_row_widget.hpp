#pragma once
// One row of the review list: checkbox, alias badge, title, subtitle, status badge and, for a
// conflict, the chosen resolution. Re-bound to whichever row the scroll position shows. The list takes the keyboard
// for its rows: a row is no Tab stop itself, and shows the list's focus ring while the list's keys act on it.

#include <functional>

#include "quorvel_app/kit/list_row.hpp"
#include "quorvel_app/review/review_row.hpp"

class QLabel;

namespace quorvel_app::kit {
class Badge;
class CheckBox;
class ElidedLabel;
}  // namespace quorvel_app::kit

namespace quorvel_app::review_views {

class ReviewRowWidget : public kit::ListRow {
 public:
  ReviewRowWidget(std::function<void(std::int64_t, bool)> onChecked, std::function<void(std::int64_t)> onSelect,
                  QWidget* parent);
  // `ringed`: the list has the keyboard and its keys act on this row.
  void bind(const review::ReviewRow& row, bool current, bool ringed);
  std::int64_t key() const { return key_; }

  // The height every row takes: paddings and the two text lines.
  static int rowHeight();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(std::int64_t, bool)> onChecked_;
  std::function<void(std::int64_t)> onSelect_;
  std::int64_t key_ = 0;
  bool binding_ = false;
  bool ringed_ = false;
  kit::CheckBox* check_ = nullptr;
  QWidget* button_ = nullptr;
  kit::Badge* alias_ = nullptr;
  QLabel* title_ = nullptr;
  kit::ElidedLabel* subtitle_ = nullptr;
  kit::Badge* status_ = nullptr;
  QLabel* resolution_ = nullptr;
};

}  // namespace quorvel_app::review_views
