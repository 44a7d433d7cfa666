#pragma once
// When a toast hides: 2.6 s after it was shown, unless a newer toast was shown meanwhile. Each show raises the
// generation; a hide scheduled for an older generation does nothing. Plain C++ over the shell's timers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app::kit {

inline constexpr std::chrono::milliseconds toastDuration{2600};

class ToastLifetime {
 public:
  // `hide` runs when the current generation's time is up; `afterHide` (optional) runs right after it, in a
  // second timer scheduled after the first, for whoever carries the toast (the floating panel orders itself out).
  ToastLifetime(Timers& timers, std::function<void()> hide, std::function<void()> afterHide = {});
  ~ToastLifetime();  // pending timers do nothing once the lifetime is gone
  ToastLifetime(const ToastLifetime&) = delete;
  ToastLifetime& operator=(const ToastLifetime&) = delete;

  // Marks the toast visible, raises the generation and schedules the hide; answers the new generation.
  std::int64_t shown();
  // Hides when `generation` is still the current one.
  void hideIfCurrent(std::int64_t generation);

  bool visible() const { return visible_; }
  std::int64_t generation() const { return generation_; }

 private:
  Timers& timers_;
  std::function<void()> hide_;
  std::function<void()> afterHide_;
  bool visible_ = false;
  std::int64_t generation_ = 0;
  std::shared_ptr<ToastLifetime*> alive_;
};

}  // namespace quorvel_app::kit
