#pragma once
// The non-modal alert that asks the user to move the app out of a temporary location. One at a time.

#include <QPointer>

#include <functional>

#include "quorvel_app/kit/confirmation.hpp"

namespace quorvel_app::shell_views {

class LocationAlert {
 public:
  LocationAlert() = default;
  ~LocationAlert();

  // Does nothing while the alert is on screen. `onQuit` runs when the user picks the quit button.
  void show(std::function<void()> onQuit);
  bool isShown() const { return !box_.isNull(); }
  kit::Confirmation* box() const { return box_.data(); }

 private:
  QPointer<kit::Confirmation> box_;
};

}  // namespace quorvel_app::shell_views
