#pragma once
// Frees retired search indexes on a thread of its own: letting go of a large index takes milliseconds that no
// caller waits for. Without that thread (the system refused one) an index is freed in the call that retires it.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "quorvel_mac_core/search_services.hpp"

namespace quorvel_mac_core::engine {

class IndexReaper {
 public:
  IndexReaper();
  ~IndexReaper();  // frees what is still waiting, then ends the thread
  IndexReaper(const IndexReaper&) = delete;
  IndexReaper& operator=(const IndexReaper&) = delete;

  // `index` should be held by nobody else, so that it is freed here and not wherever its last holder lets go.
  void retire(std::shared_ptr<const SearchIndex> index);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<const SearchIndex>> waiting_;  // under mutex_
  bool stopping_ = false;                                    // under mutex_
  std::thread thread_;
};

}  // namespace quorvel_mac_core::engine
