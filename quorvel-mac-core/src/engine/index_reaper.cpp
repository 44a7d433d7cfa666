/*
 * Drops references to retired search indexes on a thread of its own, so that destroying a large
 * one need not hold up the caller. retire() queues under the mutex and wakes run(); the destructor
 * raises the stop flag, wakes it too and joins.
 */
#include "quorvel_mac_core/index_reaper.hpp"

#include <quorvel_core/thread_name.hpp>

#include <system_error>
#include <utility>

namespace quorvel_mac_core::engine {

IndexReaper::IndexReaper() {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // retire() frees in place.
  }
}

IndexReaper::~IndexReaper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void IndexReaper::retire(std::shared_ptr<const SearchIndex> index) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(index));
  }
  wake_.notify_one();
}

void IndexReaper::run() {
  quorvel_core::set_current_thread_name("quorvel-reaper");
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    std::vector<std::shared_ptr<const SearchIndex>> freed = std::move(waiting_);
    waiting_.clear();
    const bool stop = stopping_;
    lock.unlock();
    // Freed with the mutex released, so retire() need not wait for a destruction.
    freed.clear();
    lock.lock();
    if (stop && waiting_.empty()) return;
  }
}

}  // namespace quorvel_mac_core::engine
