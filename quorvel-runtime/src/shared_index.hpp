#pragma once
// The published command index, shared by every Service copy and the writer thread. Readers hold the read lock
// only while they compute their answer; the writer builds a new index without any lock and holds the write lock
// only to swap it in or to update one command's usage.

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "quorvel_core/search_index.hpp"

namespace quorvel_runtime {

class SharedIndex {
 public:
  explicit SharedIndex(quorvel_core::SearchIndex index) : index_(std::move(index)) {}

  template <class Reader>
  auto read(Reader&& reader) const {
    std::shared_lock lock(mutex_);
    return reader(index_);
  }

  void replace(quorvel_core::SearchIndex next) {
    {
      std::unique_lock lock(mutex_);
      std::swap(index_, next);
    }
    // `next` now holds the old index, freed here without the lock.
  }

  void set_usage(std::int64_t id, const quorvel_core::CommandUsage& usage) {
    std::unique_lock lock(mutex_);
    index_.set_usage(id, usage);
  }

 private:
  mutable std::shared_mutex mutex_;
  quorvel_core::SearchIndex index_;
};

}  // namespace quorvel_runtime
