#pragma once
// The toast state of a window: a message shown for 2.6 s; a newer message replaces an older one, and the
// generation keeps the older timer from clearing the newer. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app {

class ToastModel {
 public:
  explicit ToastModel(Timers& timers);
  ~ToastModel();  // a pending clear is cancelled with the model
  ToastModel(const ToastModel&) = delete;
  ToastModel& operator=(const ToastModel&) = delete;

  const std::optional<std::string>& message() const { return message_; }
  std::int64_t generation() const { return generation_; }
  // Called when message or generation changed.
  std::function<void()> onChange;

  void show(const std::string& text);

 private:
  void clearIfCurrent(std::int64_t generation);

  Timers& timers_;
  std::optional<std::string> message_;
  std::int64_t generation_ = 0;
  TimerHandle pending_;
};

}  // namespace quorvel_app
