#pragma once
// One started helper process and the pipes to it. Every pipe is close-on-exec, so no other program the engine
// starts inherits them; the child gets only its standard input and output, and its error output goes to the
// null device (it may name things the user typed).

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

class ChildProcess {
 public:
  // Starts `program`; the descriptor is the read end of its standard output. Nothing when the start failed.
  static std::optional<std::pair<std::shared_ptr<ChildProcess>, quorvel_core::UniqueFd>> spawn(
      const std::filesystem::path& program, const std::vector<std::string>& args,
      const std::vector<std::pair<std::string, std::string>>& env);

  ~ChildProcess();

  // Writes the whole line; false when the input is closed or the child no longer reads.
  bool write_line(std::string_view line);
  // Polls without waiting: true while the child runs.
  bool running();
  // Closes the input, gives the child 2 s to exit (polling every 20 ms), then kills it and reaps it.
  void stop();

 private:
  ChildProcess(pid_t pid, quorvel_core::UniqueFd input) : pid_(pid), input_(std::move(input)) {}

  std::mutex input_mutex_;
  std::mutex process_mutex_;
  const pid_t pid_;
  bool reaped_ = false;  // under process_mutex_: the pid may belong to someone else afterwards
  quorvel_core::UniqueFd input_;  // under input_mutex_
};

}  // namespace quorvel_sync_host::client::detail
