#pragma once
// Why a caller of the library service got no outcome. The message is always a finished Chinese sentence shown
// as it is; the kind lets the engine choose its error code without reading the words.

#include <string>

namespace quorvel_runtime {

struct ServiceError {
  enum class Kind {
    invalid_input,  // a check made before queueing refused the arguments; nothing was queued
    queue_busy,     // the queue was full (or the writer gone); nothing was queued
    timed_out,      // no reply within the caller's limit, or the writer ended without answering
    failed,         // the writer thread carried the request out and answered with a failure
  };
  Kind kind;
  std::string message;
};

}  // namespace quorvel_runtime
