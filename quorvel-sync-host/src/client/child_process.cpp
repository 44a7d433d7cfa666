/*
 * Starts a helper process with pipes on its input and output, writes lines to it under a deadline
 * and ends it together with its process group. spawn returns the process object and the read end
 * of its output, which is left for a separate reader. Two locks divide the state: one guards the
 * input pipe, the other the pid and whether it was collected. Stopping raises one latch to free a
 * blocked writer and, at the end, another to release the reader.
 */
#include "client/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace quorvel_sync_host::client::detail {
namespace {

constexpr auto stop_grace = std::chrono::seconds(2);
constexpr auto stop_poll = std::chrono::milliseconds(20);

// A helper that exits mid-write must surface as EPIPE on our side, never as a signal that ends the engine.
void ignore_sigpipe_once() {
  static std::once_flag once;
  // The disposition applies to the whole process, so setting it once is enough for all helpers.
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
  });
}

std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    const auto name = text.substr(0, text.find('='));
    bool replaced = false;
    // An inherited variable that extra also names is dropped, so the child does not see the name
    // twice with different values.
    for (const auto& [key, value] : extra) replaced = replaced || key == name;
    if (!replaced) out.emplace_back(text);
  }
  for (const auto& [key, value] : extra) out.push_back(key + "=" + value);
  return out;
}

// The pointers borrow from the strings, so the vector must stay alive and unchanged until the
// spawn call returns. The closing null is the end mark that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Frees both spawn objects on every way out of spawn, failures included.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

// The counter starts at 0, so it is not readable. Nobody reads it after raise, which is why it
// stays readable for every poll.
Latch::Latch() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Latch::raise() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd_.get(), &one, sizeof one);  // only the readability counts
}

std::optional<std::pair<std::shared_ptr<ChildProcess>, quorvel_core::UniqueFd>> ChildProcess::spawn(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env) {
  ignore_sigpipe_once();
  Latch stopping;
  Latch stopped;
  // The latches are made before the child, so no process is started that could not be stopped
  // properly.
  if (!stopping || !stopped) return std::nullopt;
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return std::nullopt;
  quorvel_core::UniqueFd child_in(to_child[0]), input(to_child[1]);
  if (pipe2(from_child, O_CLOEXEC) != 0) return std::nullopt;
  quorvel_core::UniqueFd output(from_child[0]), child_out(from_child[1]);
  // Only our end: the child reads its input blocking as usual.
  const int flags = ::fcntl(input.get(), F_GETFL);
  if (flags < 0 || ::fcntl(input.get(), F_SETFL, flags | O_NONBLOCK) != 0) return std::nullopt;

  SpawnSetup setup;
  // The copies on 0 and 1 lose the close-on-exec flag, so they survive into the program while the
  // original pipe ends do not.
  posix_spawn_file_actions_adddup2(&setup.actions, child_in.get(), 0);
  posix_spawn_file_actions_adddup2(&setup.actions, child_out.get(), 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  // Has to come after the two dup2 actions, whose source descriptors it closes.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals stay ignored across exec, so without this the child would inherit our ignored
  // SIGPIPE. The empty mask likewise undoes whatever the starting thread had blocked.
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  // Group 0 means a new group with the child's own pid as its id, which is what lets
  // end_group_and_reap signal -pid_.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = child_environment(env);
  // Taken only once the lists are complete, because a growing vector could move its strings.
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv_texts[0].c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()) != 0) {
    return std::nullopt;
  }
  // Our copies of the child's pipe ends close on return. If child_out stayed open here, the reader
  // would never see the end of the output.
  return std::make_pair(
      std::shared_ptr<ChildProcess>(new ChildProcess(pid, std::move(input), std::move(stopping), std::move(stopped))),
      std::move(output));
}

// Harmless after an earlier stop: reaped_ makes finish_stop leave its loop at once.
ChildProcess::~ChildProcess() { stop(); }

ChildProcess::Write ChildProcess::write_line(std::string_view line, std::chrono::steady_clock::time_point deadline) {
  // Held for the whole line, waits included, so lines from several threads cannot mix.
  std::lock_guard lock(input_mutex_);
  if (!input_) return Write::failed;
  while (!line.empty()) {
    const ssize_t written = ::write(input_.get(), line.data(), line.size());
    if (written > 0) {
      line.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Write::failed;  // EPIPE: it has exited
    // The pipe is full: wait until the helper reads on, the deadline passes or the helper is being stopped.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left was rounded up, so a fraction of a millisecond still waits 1 ms instead of
    // spinning with a zero time-out.
    if (left.count() <= 0) return Write::timed_out;
    pollfd fds[2] = {{input_.get(), POLLOUT, 0}, {stopping_.fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
    if (ready < 0 && errno != EINTR) return Write::failed;
    if (fds[1].revents & POLLIN) return Write::failed;
  }
  return Write::done;
}

std::optional<bool> ChildProcess::exited() {
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the exited child uncollected, which keeps its pid reserved. With WNOHANG, a
    // call that finds it still running succeeds and leaves si_pid at 0.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid != 0;
    if (errno != EINTR) return std::nullopt;
  }
}

bool ChildProcess::running() {
  std::lock_guard lock(process_mutex_);
  if (reaped_) return false;
  const auto gone = exited();
  if (!gone) reaped_ = true;  // the poll failed: it is no longer ours to talk to
  return gone && !*gone;
}

void ChildProcess::end_group_and_reap(bool kill_child) {
  // The child is not collected yet, so its pid, which is also its group's id, cannot have been given to anyone
  // else: whatever the group still holds is the helper's own leftovers.
  ::kill(-pid_, SIGKILL);
  if (kill_child) ::kill(pid_, SIGKILL);  // in case it left its group
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // From here on the pid may be reused, so each later use of it is guarded by this flag.
  reaped_ = true;
}

std::chrono::steady_clock::time_point ChildProcess::begin_stop() {
  // Must precede the lock: a writer waiting on a full pipe holds input_mutex_ and lets go only
  // when this latch wakes it.
  stopping_.raise();
  {
    std::lock_guard lock(input_mutex_);
    // The closed pipe reads as end of input in the helper, its cue to exit by itself.
    input_.reset();
  }
  return std::chrono::steady_clock::now() + stop_grace;
}

void ChildProcess::finish_stop(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    {
      // Released before each sleep, so running can get in between; if two threads stop the child,
      // the second finds reaped_ set.
      std::lock_guard lock(process_mutex_);
      if (reaped_) break;
      const auto gone = exited();
      if (!gone) {
        reaped_ = true;
        break;
      }
      if (*gone) {
        // The child left by itself, but processes it started may still be in the group.
        end_group_and_reap(false);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        end_group_and_reap(true);
        break;
      }
    }
    std::this_thread::sleep_for(stop_poll);
  }
  // Reached from every exit of the loop, so the reader is released even if the child could not be
  // queried.
  stopped_.raise();
}

}  // namespace quorvel_sync_host::client::detail
