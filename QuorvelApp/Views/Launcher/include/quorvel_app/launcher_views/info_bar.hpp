#pragma once
// The dismissible notice strip above the results (launch failures, the unavailable library). Its text comes
// from outside (engine messages naming files), so it is shown as plain text.

#include <functional>

#include <QLabel>
#include <QWidget>

#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/launcher_views/launcher_style.hpp"

namespace quorvel_app::launcher_views {

class InfoBarView : public QWidget {
  Q_OBJECT
 public:
  explicit InfoBarView(QWidget* parent = nullptr);

  void applyStyle(const LauncherStyle& style);
  void setMessage(const QString& message);
  QString message() const { return full_; }
  QLabel* label() const { return label_; }
  kit::LinkButton* closeButton() const { return close_; }

  std::function<void()> onClose;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void elide();

  QLabel* label_;
  kit::LinkButton* close_;
  QString full_;
  LauncherStyle style_;
};

}  // namespace quorvel_app::launcher_views
