#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_app::desktop_testing {

enum class Output { append, truncate };

// Starts argv[0] (found on PATH) with exactly `env`, standard output and error in `output`, and `extraFd`, when
// given, as its descriptor 3. The child starts with a clean signal mask and default dispositions, since the
// program running it may block SIGTERM. Answers the pid, or -1 when it could not start.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::filesystem::path& output, Output mode = Output::truncate, int extraFd = -1);

// The first line written to the pipe whose reading end is `fd`, without its newline, or "" when none comes in time;
// closes `fd`. Servers announce their display or address this way once they accept clients.
std::string readAnnouncement(int fd);

// A child process that is killed, if it still runs, when this goes away.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::filesystem::path& output,
        int extraFd = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void terminate() const;

  // The exit status (128 + signal when a signal ended it), or nothing when the child still runs after `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace quorvel_app::desktop_testing
