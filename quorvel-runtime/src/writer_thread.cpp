#include <exception>
#include <string>
#include <variant>

#include "writer.hpp"

namespace quorvel_runtime {

void run_writer(Writer& writer, RequestQueue& queue, const std::function<void()>& before_request) {
  while (std::optional<Request> request = queue.pop()) {
    if (before_request) before_request();
    try {
      std::visit([&](auto& kind) { handle(writer, kind); }, *request);
    } catch (const std::exception& failure) {
      // Nothing may end this thread early. The dropped reply tells the caller no answer is coming; the request
      // may or may not have been committed, so the index is rebuilt from the store on the next commit.
      writer.log(std::string("library request failed unexpectedly: ") + failure.what());
      writer.index_stale = true;
    }
    // What a request leaves to be let go of costs the file system or the allocator time in proportion to the
    // library, so it is done once the caller has its answer.
    remove_trimmed_copies(writer);
    writer.retired_index.reset();
  }
}

}  // namespace quorvel_runtime
