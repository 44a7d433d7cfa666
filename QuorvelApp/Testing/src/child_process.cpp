/*
 * Starts helper programs with posix_spawn, their output going to a file, and looks after them
 * until they have been reaped. A Child holds the pid from spawnProcess(); wait() polls it and
 * stores the exit status in status_, which the destructor reads to decide whether there is still a
 * process to kill.
 */
#include "quorvel_app/desktop_testing/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace quorvel_app::desktop_testing {

pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::filesystem::path& output, Output mode, int extraFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int flags = O_WRONLY | O_CREAT | (mode == Output::append ? O_APPEND : O_TRUNC);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), flags, 0644);
  // Standard error copies descriptor 1 after that was opened, so both streams share one file
  // offset and do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t empty, all;
  sigemptyset(&empty);
  sigfillset(&all);
  // A spawned program inherits blocked and ignored signals, so without this reset it could miss a
  // SIGTERM that the test program itself blocks or ignores.
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args, envs;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envs.push_back(const_cast<char*>(e.c_str()));
  envs.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envs.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

std::string readAnnouncement(int fd) {
  std::string line;
  pollfd ready{fd, POLLIN, 0};
  // The ten seconds apply to each byte, not to the whole line.
  while (::poll(&ready, 1, 10000) > 0) {
    char c;
    if (::read(fd, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  ::close(fd);
  return line;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::filesystem::path& output, int extraFd)
    : pid_(spawnProcess(argv, env, output, Output::append, extraFd)) {}

// Once the child is reaped its pid may belong to another process, hence no kill when status_ is
// set.
Child::~Child() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Child::terminate() const { ::kill(pid_, SIGTERM); }

std::optional<int> Child::wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!status_) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      // Death by a signal follows the shell's convention: SIGKILL, 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    } else if (std::chrono::steady_clock::now() > end) {
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return status_;
}

}  // namespace quorvel_app::desktop_testing
