/*
 * Carries messages in arrival order from any thread to the runner's thread, with the queue and the
 * closed flag guarded by one mutex.
 */
#pragma once
// The runner's message queue: many senders, one receiver, never blocking a sender.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "quorvel_sync_host/runner.hpp"

namespace quorvel_sync_host::runner {

struct Channel {
  void send(Message message) {
    {
      std::lock_guard lock(mutex);
      // After close a message is dropped silently; the sender is not told.
      if (closed) return;
      queue.push_back(std::move(message));
    }
    changed.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    changed.notify_one();
  }
  enum class Got { message, timed_out, closed };
  // Waits until `deadline` for one message.
  Got receive(std::chrono::steady_clock::time_point deadline, std::optional<Message>& out) {
    std::unique_lock lock(mutex);
    changed.wait_until(lock, deadline, [&] { return !queue.empty() || closed; });
    // The queue is looked at before closed, so messages queued before the close are still handed
    // out, one per call.
    if (!queue.empty()) {
      out = std::move(queue.front());
      queue.pop_front();
      return Got::message;
    }
    return closed ? Got::closed : Got::timed_out;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Message> queue;
  bool closed = false;
};

}  // namespace quorvel_sync_host::runner
