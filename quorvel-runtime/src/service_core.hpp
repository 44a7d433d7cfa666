#pragma once
// What every copy of a Service shares. When the last copy goes, the queue closes and the writer drains it.

#include <memory>

#include "request_queue.hpp"
#include "shared_index.hpp"

namespace quorvel_runtime::detail {

class ServiceCore {
 public:
  ServiceCore(std::shared_ptr<RequestQueue> queue, std::shared_ptr<SharedIndex> index)
      : queue(std::move(queue)), index(std::move(index)) {}
  ServiceCore(const ServiceCore&) = delete;
  ServiceCore& operator=(const ServiceCore&) = delete;
  ~ServiceCore() { queue->close(); }

  const std::shared_ptr<RequestQueue> queue;
  const std::shared_ptr<SharedIndex> index;
};

}  // namespace quorvel_runtime::detail
