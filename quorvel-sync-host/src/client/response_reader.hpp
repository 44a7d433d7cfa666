#pragma once
// The reading side of one helper: its thread "quorvel-sync-reader" reads response lines off the child's output
// and hands each to the request waiting for its id. Lines are bounded like the helper's own reader: a line
// longer than the protocol's limit plus its "\r\n" is never kept, it is skipped up to its line feed.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_core/unique_fd.hpp"
#include "quorvel_sync/ipc/frame.hpp"

namespace quorvel_sync_host::client::detail {

inline constexpr std::size_t read_limit = quorvel_sync::ipc::max_line_bytes + 2;
inline constexpr std::size_t read_chunk = 8'192;

// Requests waiting for their answers.
class PendingTable {
 public:
  void add(std::uint64_t id);
  void remove(std::uint64_t id);
  // Hands an answer to its waiting request; one nobody waits for (late or unknown) is dropped.
  void deliver(quorvel_sync::ipc::Response response);
  // The reader ended: every waiting request learns that no answer will come.
  void close();

  enum class Outcome { answered, closed, timed_out };
  // Waits for the answer to `id` and removes the entry whatever happened.
  Outcome wait(std::uint64_t id, std::chrono::milliseconds limit, quorvel_sync::ipc::Response& out);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint64_t, std::optional<quorvel_sync::ipc::Response>> waiting_;
  bool closed_ = false;
};

// Splits a byte stream into lines no longer than `limit`; over-long lines are dropped whole.
class BoundedLines {
 public:
  explicit BoundedLines(std::size_t limit = read_limit) : limit_(limit) {}
  // Feeds bytes; calls `line` with each complete line (line feed included).
  template <class OnLine>
  void feed(std::string_view bytes, OnLine&& line) {
    while (!bytes.empty()) {
      const auto end = bytes.find('\n');
      const auto segment = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
      bytes.remove_prefix(segment.size());
      if (!skipping_) {
        buffer_.append(segment);
        if (buffer_.size() > limit_) {
          buffer_.clear();
          buffer_.shrink_to_fit();
          skipping_ = true;
        }
      }
      if (end == std::string_view::npos) continue;
      if (!skipping_) line(std::string_view(buffer_));
      buffer_.clear();
      skipping_ = false;
    }
  }
  // What is left at the end of the stream: a last line without its line feed.
  std::optional<std::string_view> rest() const {
    if (skipping_ || buffer_.empty()) return std::nullopt;
    return std::string_view(buffer_);
  }

 private:
  std::size_t limit_;
  std::string buffer_;
  bool skipping_ = false;
};

// The body of the reader thread: runs until the output ends or fails, or `stop_fd` becomes readable, then
// closes the table.
void read_responses(quorvel_core::UniqueFd output, PendingTable& table, int stop_fd);

}  // namespace quorvel_sync_host::client::detail
