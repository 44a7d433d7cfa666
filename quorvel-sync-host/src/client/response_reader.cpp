/*
 * Matches the helper's answers to the callers waiting for them. read_responses runs on its own
 * thread, cuts the output into lines and delivers each decoded response to the table, where wait
 * picks it up by id. An id must be added before its answer can arrive, because deliver drops
 * answers nobody is registered for. When reading ends, the table is closed and the remaining
 * waiters return.
 */
#include "client/response_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "quorvel_core/thread_name.hpp"

namespace quorvel_sync_host::client::detail {

void PendingTable::add(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // Creates an empty slot, or clears an old answer if the id is already present.
  waiting_[id].reset();
}

void PendingTable::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  waiting_.erase(id);
}

void PendingTable::deliver(quorvel_sync::ipc::Response response) {
  {
    std::lock_guard lock(mutex_);
    auto slot = waiting_.find(response.id);
    // Drops late answers to calls that gave up, and keeps the first if an id is answered twice.
    if (slot == waiting_.end() || slot->second) return;
    slot->second = std::move(response);
  }
  // All waiters share one condition variable, so each must wake to check its own id.
  changed_.notify_all();
}

void PendingTable::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

PendingTable::Outcome PendingTable::wait(std::uint64_t id, std::chrono::milliseconds limit,
                                         quorvel_sync::ipc::Response& out) {
  std::unique_lock lock(mutex_);
  const bool woke = changed_.wait_for(lock, limit, [&] {
    auto slot = waiting_.find(id);
    return closed_ || (slot != waiting_.end() && slot->second);
  });
  auto slot = waiting_.find(id);
  Outcome outcome = Outcome::timed_out;
  // Looked at before the closed state, so an answer that came in just before the close still
  // counts.
  if (slot != waiting_.end() && slot->second) {
    out = std::move(*slot->second);
    outcome = Outcome::answered;
  } else if (woke) {
    outcome = Outcome::closed;
  }
  // The slot goes whatever the outcome, so an answer after a time-out finds no taker.
  if (slot != waiting_.end()) waiting_.erase(slot);
  return outcome;
}

void read_responses(quorvel_core::UniqueFd output, PendingTable& table, int stop_fd) {
  quorvel_core::set_current_thread_name("quorvel-sync-reader");
  BoundedLines lines;
  // Lines that do not decode are dropped; their caller runs into its time-out.
  auto hand_over = [&](std::string_view line) {
    if (auto response = quorvel_sync::ipc::decode_response_line(line)) table.deliver(std::move(*response));
  };
  char chunk[read_chunk];
  for (;;) {
    pollfd fds[2] = {{output.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) break;  // the helper was stopped: what is still in the pipe is nobody's
    const ssize_t got = ::read(output.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // A chunk may end inside a line or hold several; lines keeps the unfinished part for the next
    // read.
    lines.feed(std::string_view(chunk, static_cast<std::size_t>(got)), hand_over);
  }
  // The output may end without a final line break, and that last line can still be an answer.
  if (auto last = lines.rest()) hand_over(*last);
  // Comes after the last delivery and on every way out of the loop; otherwise callers would sit
  // out their full time limit.
  table.close();
}

}  // namespace quorvel_sync_host::client::detail
