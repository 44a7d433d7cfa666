/*
 * Decides when the next sync round is due and whether it is a full one. Events move due_ through
 * on_event, start_run claims a due round, and a Finished event must follow before another can
 * start. Times come from the caller; no clock is read.
 */
#include <algorithm>
#include <limits>

#include "quorvel_sync/schedule.hpp"

namespace quorvel_sync::schedule {
namespace {

// The back-off of the n-th consecutive failure, computed in 64 bits and capped after the multiplication.
TimeMs backoff_for(std::uint32_t failures) {
  // failures must be at least 1, since 0 - 1 wraps. The first failure gives exponent 0 and so
  // first_backoff_ms; the cap on the exponent bounds the shift.
  const std::uint32_t exponent = std::min<std::uint32_t>(failures - 1, backoff_exponent_cap);
  const std::int64_t delay = first_backoff_ms * (std::int64_t{1} << exponent);
  return std::min(delay, longest_backoff_ms);
}

}  // namespace

// Can bring the due time forward but not push it back, and does not propose a time before the
// back-off ends.
void Scheduler::propose(TimeMs t) {
  if (backoff_until_ && *backoff_until_ > t) t = *backoff_until_;
  if (due_ && t >= *due_) return;
  due_ = t;
  due_from_local_ = false;
}

void Scheduler::local_change(TimeMs now) {
  if (!pending_since_) pending_since_ = now;
  // Further changes push the quiet wait on, but the first pending change bounds the total wait.
  TimeMs t = std::min(*pending_since_ + local_longest_wait_ms, now + local_quiet_ms);
  if (backoff_until_ && *backoff_until_ > t) t = *backoff_until_;
  if (due_ && !due_from_local_) {
    due_ = std::min(t, *due_);
    return;
  }
  due_ = t;
  due_from_local_ = true;
}

void Scheduler::finish(const Finished& event) {
  if (!running_) return;
  running_ = false;
  next_full_ = event.at + full_round_period_ms;
  if (event.ok) {
    failures_ = 0;
    backoff_until_.reset();
  } else {
    if (failures_ < std::numeric_limits<std::uint32_t>::max()) ++failures_;
    const TimeMs delay = backoff_for(failures_);
    backoff_until_ = event.at + delay;
    // start_run has already cleared the request for a full round, so a failed one has to ask
    // again.
    if (this_round_full_) full_requested_ = true;
    due_ = event.at + delay;
    due_from_local_ = false;
  }
  // Changes made during the round are timed from its end. This comes after the back-off is
  // updated, so local_change respects it.
  if (local_during_round_) {
    local_during_round_ = false;
    pending_since_.reset();
    local_change(event.at);
  }
}

std::optional<TimeMs> Scheduler::on_event(const SyncEvent& event) {
  if (const auto* e = std::get_if<LocalChange>(&event)) {
    if (running_) {
      local_during_round_ = true;
    } else {
      local_change(e->at);
    }
  } else if (const auto* e = std::get_if<Started>(&event)) {
    if (!next_full_) next_full_ = e->at + full_round_period_ms;
    propose(e->at + first_round_delay_ms);
  } else if (const auto* e = std::get_if<Resumed>(&event)) {
    propose(e->at + resume_delay_ms);
  } else if (const auto* e = std::get_if<Tick>(&event)) {
    if (next_full_ && e->at >= *next_full_ && !running_) {
      full_requested_ = true;
      next_full_ = e->at + full_round_period_ms;
      propose(e->at);
    }
  } else {
    finish(std::get<Finished>(event));
  }
  if (running_) return std::nullopt;
  return due_;
}

std::optional<bool> Scheduler::start_run(TimeMs now) {
  if (running_ || !due_ || now < *due_) return std::nullopt;
  due_.reset();
  due_from_local_ = false;
  running_ = true;
  pending_since_.reset();
  this_round_full_ = full_requested_;
  full_requested_ = false;
  return this_round_full_;
}

}  // namespace quorvel_sync::schedule
