#pragma once
// One started helper process and the pipes to it. Every pipe is close-on-exec, so no other program the engine
// starts inherits them; the child gets only its standard input and output, and its error output goes to the
// null device (it may name things the user typed).
//
// The helper runs in a process group of its own, so that stopping it also ends whatever it left running. Our end
// of its input is non-blocking: a write waits with `poll`, under a deadline, and `stop` wakes it, so a helper
// that stopped reading can neither hold a caller for ever nor keep `stop` from taking the input.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel_core/unique_fd.hpp"

namespace quorvel_sync_host::client::detail {

// A one-way latch that a `poll` can wait on: once raised, its descriptor stays readable.
class Latch {
 public:
  Latch();
  void raise();
  int fd() const { return fd_.get(); }
  explicit operator bool() const { return static_cast<bool>(fd_); }

 private:
  quorvel_core::UniqueFd fd_;
};

class ChildProcess {
 public:
  // Starts `program`; the descriptor is the read end of its standard output. Nothing when the start failed.
  static std::optional<std::pair<std::shared_ptr<ChildProcess>, quorvel_core::UniqueFd>> spawn(
      const std::filesystem::path& program, const std::vector<std::string>& args,
      const std::vector<std::pair<std::string, std::string>>& env);

  ~ChildProcess();

  enum class Write { done, failed, timed_out };
  // Writes the whole line before `deadline`; `failed` when the input is closed, the child no longer reads it
  // (it exited) or the child is being stopped.
  Write write_line(std::string_view line, std::chrono::steady_clock::time_point deadline);
  // Polls without waiting: true while the child runs. An exited child is left to `stop` to collect.
  bool running();
  // Closes the input, gives the child 2 s to exit (polling every 20 ms), then kills it; ends every process left
  // in its group and collects it. Afterwards `stopped_fd` is readable.
  void stop() { finish_stop(begin_stop()); }
  // The two halves of `stop`, so that several children can be given one grace together: the input is closed and
  // a waiting write gives up; the child has until the time returned to exit.
  std::chrono::steady_clock::time_point begin_stop();
  void finish_stop(std::chrono::steady_clock::time_point deadline);
  // Readable once `stop` has ended the child: the reader stops there, even while a process that escaped the
  // group still holds the output open.
  int stopped_fd() const { return stopped_.fd(); }

 private:
  ChildProcess(pid_t pid, quorvel_core::UniqueFd input, Latch stopping, Latch stopped)
      : pid_(pid), input_(std::move(input)), stopping_(std::move(stopping)), stopped_(std::move(stopped)) {}
  // Under process_mutex_: whether the child has exited, without collecting it; nullopt when it cannot be asked.
  std::optional<bool> exited();
  // Under process_mutex_: kills what is left of the group, then collects the child.
  void end_group_and_reap(bool kill_child);

  std::mutex input_mutex_;
  std::mutex process_mutex_;
  const pid_t pid_;
  bool reaped_ = false;           // under process_mutex_: the pid may belong to someone else afterwards
  quorvel_core::UniqueFd input_;  // under input_mutex_
  Latch stopping_;                // raised when `stop` begins: a waiting write gives up
  Latch stopped_;                 // raised when `stop` has ended the child
};

}  // namespace quorvel_sync_host::client::detail
