/*
 * Cuts a byte stream into lines of bounded length, and turns one line into a request or into the
 * id its failure answer should carry. next() uses up a buffer that fill() reloads only when it is
 * empty, so bytes after a newline wait for the next call. A line over the limit is drained up to
 * its newline and reported once, which lets the line after it be read whole.
 */
#include "quorvel_sync_gateway/line_reader.hpp"

#include <algorithm>

#include "quorvel_core/strict_json.hpp"

namespace quorvel_sync_gateway {

namespace ipc = quorvel_sync::ipc;

LineReader::LineReader(ByteSource& source, std::size_t limit, std::size_t chunk)
    : source_(source), limit_(limit), chunk_(chunk) {}

bool LineReader::fill() {
  // End and failure both stick: after either, the source is not read again.
  if (end_ || failed_) return false;
  pending_.resize(chunk_);
  pending_at_ = 0;
  auto got = source_.read(std::span<char>(pending_.data(), pending_.size()));
  if (!got) {
    failed_ = true;
    pending_.clear();
    return false;
  }
  // Shrinks to what was really read; otherwise next() would take the zero padding as input.
  pending_.resize(*got);
  if (*got == 0) {
    end_ = true;
    return false;
  }
  return true;
}

ReadLine LineReader::next() {
  // Request lines carry passwords and recovery keys: a line's bytes are zeroed once they are done with.
  std::fill(line_.begin(), line_.end(), '\0');
  line_.clear();
  bool over_long = false;
  bool gathered = false;  // some bytes of this line were seen (kept or drained)
  for (;;) {
    if (pending_at_ >= pending_.size() && !fill()) {
      // A failed read drops a half-gathered line, while a clean end still delivers a last line
      // that has no newline.
      if (failed_) return {ReadLine::Kind::Failed, {}};
      if (over_long) return {ReadLine::Kind::OverLong, {}};
      if (gathered) return {ReadLine::Kind::Line, line_};
      return {ReadLine::Kind::End, {}};
    }
    const std::string_view available = std::string_view(pending_).substr(pending_at_);
    const std::size_t feed = available.find('\n');
    // The newline counts towards limit_: with a limit of 8, seven characters and a newline fit,
    // eight do not.
    const std::string_view slice = available.substr(0, feed == std::string_view::npos ? available.size() : feed + 1);
    gathered = true;
    if (!over_long) {
      if (line_.size() + slice.size() > limit_) {
        over_long = true;
        std::fill(line_.begin(), line_.end(), '\0');
        line_.clear();
      } else {
        line_.append(slice);
      }
    }
    std::fill_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_), slice.size(), '\0');
    pending_at_ += slice.size();
    if (feed != std::string_view::npos) {
      if (over_long) return {ReadLine::Kind::OverLong, {}};
      return {ReadLine::Kind::Line, line_};
    }
  }
}

std::expected<ipc::Request, std::uint64_t> request_from_line(std::string_view line) {
  auto request = ipc::decode_request_line(line);
  if (request) return std::move(*request);
  // The answer still goes to the request the line meant, when the line says which one that is.
  auto value = quorvel_core::parse_json_strict(line, ipc::max_json_depth);
  if (!value || !value->is_object()) return std::unexpected(0);
  const auto id = value->find("id");
  if (id == value->end()) return std::unexpected(0);
  // An id of 7 is kept; -1, 1.5 or a quoted "7" is answered as 0.
  if (id->is_number_unsigned()) return std::unexpected(id->get<std::uint64_t>());
  if (id->is_number_integer() && id->get<std::int64_t>() >= 0) {
    return std::unexpected(static_cast<std::uint64_t>(id->get<std::int64_t>()));
  }
  return std::unexpected(0);
}

}  // namespace quorvel_sync_gateway
