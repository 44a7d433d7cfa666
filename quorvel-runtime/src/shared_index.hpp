#pragma once
// The published command index, shared by every Service copy and the writer thread. Readers hold the read lock
// only while they compute their answer; the writer builds a new index without any lock and holds the write lock
// only to swap it in or to update one command's usage. Copies of the index are cheap: they share its records.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "quorvel_core/search_index.hpp"

namespace quorvel_runtime {

// Generations are unique in the process, so lists of two different libraries never look alike.
inline std::uint64_t next_list_generation() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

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
      generation_ = next_list_generation();
    }
    // `next` now holds the old index, freed here without the lock.
  }

  // Counts the lists published so far; a usage update does not count.
  std::uint64_t generation() const {
    std::shared_lock lock(mutex_);
    return generation_;
  }

  void set_usage(std::int64_t id, const quorvel_core::CommandUsage& usage) {
    std::unique_lock lock(mutex_);
    index_.set_usage(id, usage);
  }

 private:
  mutable std::shared_mutex mutex_;
  quorvel_core::SearchIndex index_;
  std::uint64_t generation_ = next_list_generation();
};

}  // namespace quorvel_runtime
