/*
 * Passes requests between threads through a deque guarded by one mutex; a consumer that finds
 * nothing sleeps on the condition variable until a push or the close wakes it.
 */
#include "request_queue.hpp"

#include <utility>

namespace quorvel_runtime {

bool RequestQueue::try_push(Request request) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || waiting_.size() >= capacity) return false;
    waiting_.push_back(std::move(request));
  }
  // The lock is already released, so the woken consumer can take it.
  changed_.notify_one();
  return true;
}

std::optional<Request> RequestQueue::pop() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
  if (waiting_.empty()) return std::nullopt;
  Request next = std::move(waiting_.front());
  waiting_.pop_front();
  return next;
}

void RequestQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace quorvel_runtime
