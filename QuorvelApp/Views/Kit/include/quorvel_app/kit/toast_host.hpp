#pragma once
// A window's toast over its content: while the model holds a message, a successSolid capsule (body medium,
// textOnAccent, padding s4 across and s2 down) sits s5 above the bottom edge, fading in and out over motion fast.

#include <QWidget>

#include "quorvel_app/shell/toast_model.hpp"

class QLabel;
class QGraphicsOpacityEffect;

namespace quorvel_app::kit {

class ToastHost : public QWidget {
  Q_OBJECT
 public:
  // The model must outlive the host. The toast's object name is `identifier`.
  ToastHost(ToastModel& model, const QString& identifier, QWidget* content, QWidget* parent = nullptr);
  ~ToastHost() override;

  QWidget* content() const { return content_; }
  QWidget* toast() const { return toast_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  void placeToast();

  ToastModel& model_;
  std::function<void()> previousOnChange_;
  QWidget* content_;
  QWidget* toast_;
  QLabel* label_;
  QGraphicsOpacityEffect* opacity_;
};

}  // namespace quorvel_app::kit
