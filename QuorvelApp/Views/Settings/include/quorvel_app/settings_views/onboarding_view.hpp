#pragma once
// The onboarding window's root: the hot-key page and the options page over one OnboardingModel.

#include <QWidget>

#include <memory>

#include "quorvel_app/settings/onboarding_model.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace quorvel_app::settings_views {

template <class Value>
class LiveRegion;

class OnboardingView : public QWidget {
 public:
  explicit OnboardingView(std::shared_ptr<settings::OnboardingModel> model, QWidget* parent = nullptr);
  ~OnboardingView() override;
  const std::shared_ptr<settings::OnboardingModel>& model() const { return model_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What the page's widgets are built from; the switches show the model's choices in place.
  struct Shown;
  void refresh();
  void buildHotkeyPage(QVBoxLayout& page, const Shown& shown);
  void buildOptionsPage(QVBoxLayout& page, const Shown& shown);

  std::shared_ptr<settings::OnboardingModel> model_;
  std::uint64_t watch_ = 0;
  LiveRegion<Shown>* page_ = nullptr;
  // The page's default button (the keyboard's place when the control that had it is gone) and its switches.
  QWidget* defaultButton_ = nullptr;
  QAbstractButton* login_ = nullptr;
  QAbstractButton* alfred_ = nullptr;
};

}  // namespace quorvel_app::settings_views
