#include "quorvel_app/shell/toast_model.hpp"

namespace quorvel_app {
namespace {

constexpr std::chrono::milliseconds kToastShown{2600};

}  // namespace

ToastModel::ToastModel(Timers& timers) : timers_(timers) {}

ToastModel::~ToastModel() { pending_.cancel(); }

void ToastModel::show(const std::string& text) {
  message_ = text;
  const std::int64_t generation = ++generation_;
  if (onChange) onChange();
  pending_.cancel();  // the older timer would find a newer generation anyway; it must not outlive us either
  pending_ = timers_.after(kToastShown, [this, generation] { clearIfCurrent(generation); });
}

void ToastModel::clearIfCurrent(std::int64_t generation) {
  if (generation != generation_ || !message_) return;
  message_.reset();
  if (onChange) onChange();
}

}  // namespace quorvel_app
