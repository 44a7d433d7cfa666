#pragma once
// The green capsule toast (successSolid, body medium textOnAccent text), hidden at creation, object name "toast".
// showText() shows a text for 2.6 s; a newer text replaces an older one and the older timer hides nothing.

#include <QSize>
#include <QWidget>

#include "quorvel_app/kit/toast_lifetime.hpp"

class QLabel;

namespace quorvel_app::kit {

class PanelToastView : public QWidget {
  Q_OBJECT
 public:
  explicit PanelToastView(Timers& timers, QWidget* parent = nullptr);

  // The label's natural size rounded up, plus twice s4 across and twice s2 down.
  QSize fittingSize() const;
  QSize sizeHint() const override { return fittingSize(); }

  // Sets the text (also the accessible description), shows the view and schedules its hide; answers the
  // generation. `afterHide` of the lifetime runs after the hide timer (see ToastPanel).
  std::int64_t showText(const QString& text);
  void hideIfCurrent(std::int64_t generation) { lifetime_.hideIfCurrent(generation); }
  std::int64_t generation() const { return lifetime_.generation(); }

  QString text() const;
  QLabel* label() const { return label_; }
  void setAfterHide(std::function<void()> afterHide);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* label_;
  std::function<void()> afterHide_;
  ToastLifetime lifetime_;
};

// A floating, click-through, never-focused window carrying a PanelToastView on the screen under the mouse,
// independent of the app's windows; it leaves the screen 2.6 s after the last show.
class ToastPanel {
 public:
  explicit ToastPanel(Timers& timers);
  ~ToastPanel();
  ToastPanel(const ToastPanel&) = delete;
  ToastPanel& operator=(const ToastPanel&) = delete;

  void show(const QString& text);
  // Sizes the toast and places the window by toastFrame(); leaves the frame as it was without any screen.
  void placeUnderMouse();

  QWidget* window() const { return window_; }
  PanelToastView* toast() const { return toast_; }

 private:
  QWidget* window_;
  PanelToastView* toast_;
};

}  // namespace quorvel_app::kit
