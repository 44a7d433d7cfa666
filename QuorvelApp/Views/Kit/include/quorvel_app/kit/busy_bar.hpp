#pragma once
// A busy indicator for work of no known end: a capsule track in surface3 with an accentSolid capsule sliding to and
// fro across it while it is shown. It is a progress bar without range (minimum and maximum 0), so it reads as busy to a
// screen reader.

#include <QProgressBar>

class QVariantAnimation;

namespace quorvel_app::kit {

class BusyBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit BusyBar(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* sweep_;
  double phase_ = 0;  // 0 at the leading edge, 1 at the trailing one
};

}  // namespace quorvel_app::kit
