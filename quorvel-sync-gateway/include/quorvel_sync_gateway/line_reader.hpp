#pragma once
// Request lines off a byte stream, one growing buffer reused for every line. A line longer than the read limit
// is not stored: it is drained up to its line feed and reported as over-long. The reader itself does no I/O, so
// any byte source (a descriptor, memory in tests and fuzzing) can feed it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "quorvel_sync/ipc/frame.hpp"

namespace quorvel_sync_gateway {

// The most bytes kept for one line, line end included: the protocol's limit plus "\r\n".
inline constexpr std::size_t read_limit = quorvel_sync::ipc::max_line_bytes + 2;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes read into `buffer` (0 at the end of input), or failure.
  virtual std::expected<std::size_t, int> read(std::span<char> buffer) = 0;
};

struct ReadLine {
  enum class Kind { Line, OverLong, End, Failed };
  Kind kind = Kind::End;
  std::string_view bytes;  // the line with its line feed (none for a last line without one); valid until next()
};

class LineReader {
 public:
  explicit LineReader(ByteSource& source, std::size_t limit = read_limit, std::size_t chunk = 64 * 1024);

  ReadLine next();

 private:
  bool fill();  // more bytes into pending_; false at the end of input or on failure

  ByteSource& source_;
  std::size_t limit_;
  std::size_t chunk_;
  std::string line_;
  std::string pending_;  // bytes read past the end of the previous line
  std::size_t pending_at_ = 0;
  bool end_ = false;
  bool failed_ = false;
};

// How one line is answered: a decoded request goes to `dispatch`; anything else is the communication failure
// under the id the line names, when it names one.
std::expected<quorvel_sync::ipc::Request, std::uint64_t> request_from_line(std::string_view line);

}  // namespace quorvel_sync_gateway
