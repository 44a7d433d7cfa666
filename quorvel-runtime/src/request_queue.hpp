#pragma once
// The bounded multi-producer, single-consumer queue in front of the writer thread. Putting never blocks: a full
// queue refuses at once, so no caller ever waits for the writer to make room.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "request.hpp"

namespace quorvel_runtime {

class RequestQueue {
 public:
  // Requests that may wait, besides the one the writer is carrying out.
  static constexpr std::size_t capacity = 32;

  // False when the queue is full or closed; the request is then dropped, which closes its reply channel.
  bool try_push(Request request);

  // The next request in arrival order; nothing once the queue is closed and empty.
  std::optional<Request> pop();

  // No further request will come; those already queued are still handed out.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Request> waiting_;
  bool closed_ = false;
};

}  // namespace quorvel_runtime
