/*
 * Hides a toast after toastDuration unless a newer one has been shown by then. Each shown() raises
 * the generation and schedules the hide and its follow-up. Both callbacks hold only a weak pointer
 * to alive_, so they do nothing once this object is gone.
 */
#include "quorvel_app/kit/toast_lifetime.hpp"

namespace quorvel_app::kit {

ToastLifetime::ToastLifetime(Timers& timers, std::function<void()> hide, std::function<void()> afterHide)
    : timers_(timers),
      hide_(std::move(hide)),
      afterHide_(std::move(afterHide)),
      alive_(std::make_shared<ToastLifetime*>(this)) {}

ToastLifetime::~ToastLifetime() = default;

std::int64_t ToastLifetime::shown() {
  visible_ = true;
  const std::int64_t generation = ++generation_;
  std::weak_ptr<ToastLifetime*> weak = alive_;
  timers_.after(toastDuration, [weak, generation] {
    if (auto self = weak.lock()) (*self)->hideIfCurrent(generation);
  });
  // Scheduled after the hide, so it sees the hide's outcome: a newer toast keeps the carrier up.
  timers_.after(toastDuration, [weak] {
    auto self = weak.lock();
    if (self && !(*self)->visible_ && (*self)->afterHide_) (*self)->afterHide_();
  });
  return generation;
}

void ToastLifetime::hideIfCurrent(std::int64_t generation) {
  // When toast 2 has followed toast 1, the timer of toast 1 stops here and toast 2 keeps its full
  // time.
  if (generation != generation_ || !visible_) return;
  visible_ = false;
  if (hide_) hide_();
}

}  // namespace quorvel_app::kit
