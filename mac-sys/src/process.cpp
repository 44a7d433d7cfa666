/*
 * Starts child processes with a controlled set of descriptors, signals and environment variables,
 * and collects their exit status. A started child belongs to the caller, who must reap its pid and
 * close the pipe end if output was captured. One way of reaping blocks until the child ends; the
 * other gives up at a deadline and leaves the child running and unreaped. run_accepting joins
 * these parts: it starts a tool, reaps it on a detached thread and waits a limited time for the
 * outcome.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "quorvel_core/thread_name.hpp"

extern char** environ;

namespace quorvel_mac_sys::detail {
namespace {

// The system takes C strings, so text with a NUL inside would be cut short there: "a\0b" would
// arrive as "a".
bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::vector<std::string> child_environment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    // An overridden name is left out here because a second entry with the same name would leave it
    // to the child which one counts.
    if (!overrides.contains(std::string(name))) env.emplace_back(text);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

// The pointers borrow from `texts`, which must stay alive and unchanged until the spawn call
// returns. The closing null marks the end of the list, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn's attribute and action objects, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  // Set only after a successful init, since destroying an object that was never initialised is
  // undefined.
  bool actions_ready = false;
  bool attr_ready = false;
  ~SpawnSetup() {
    if (actions_ready) posix_spawn_file_actions_destroy(&actions);
    if (attr_ready) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

// On failure the result is an error number. Input that cannot be passed on faithfully gives EINVAL
// before any resource is taken; a "=" in a variable name is refused because it would move the
// border between name and value.
std::expected<Child, int> start_child(const ChildRequest& request) {
  if (has_nul(request.program) || (request.cwd && has_nul(*request.cwd))) return std::unexpected(EINVAL);
  for (const auto& a : request.args) {
    if (has_nul(a)) return std::unexpected(EINVAL);
  }
  for (const auto& [name, value] : request.env_overrides) {
    if (name.empty() || has_nul(name) || name.find('=') != std::string::npos || has_nul(value)) {
      return std::unexpected(EINVAL);
    }
  }

  int pipe_fds[2] = {-1, -1};
  // Close-on-exec is set as the pipe is made, so a child started by another thread at the same
  // moment cannot inherit an end and hold the pipe open.
  if (request.capture_stdout && pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  auto close_pipe = [&] {
    for (int& fd : pipe_fds) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  };

  SpawnSetup setup;
  // From here the first failing step leaves its error in rc and the later ones are skipped, so one
  // check after the signal setup handles them all.
  int rc = posix_spawn_file_actions_init(&setup.actions);
  setup.actions_ready = rc == 0;
  if (rc == 0) rc = posix_spawnattr_init(&setup.attr);
  setup.attr_ready = setup.actions_ready && rc == 0;
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) {
    // The copy on descriptor 1 lacks the close-on-exec flag and so survives into the program.
    rc = request.capture_stdout ? posix_spawn_file_actions_adddup2(&setup.actions, pipe_fds[1], 1)
                                : posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  if (rc == 0 && request.cwd) rc = posix_spawn_file_actions_addchdir_np(&setup.actions, request.cwd->c_str());
  // Actions run in the order added, so this must follow the dup2: it closes the original pipe ends
  // along with whatever else was inherited.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  sigset_t defaults;
  sigset_t empty;
  // Every signal, including the two glibc keeps for itself (sigfillset leaves those out, and the child would
  // otherwise start with them ignored).
  std::memset(&defaults, 0xFF, sizeof defaults);
  sigemptyset(&empty);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attr, &empty);
  // Without these flags the two signal sets would be ignored, and the child would keep the signals
  // this process blocks or ignores.
  if (rc == 0) rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (rc != 0) {
    close_pipe();
    return std::unexpected(rc);
  }

  std::vector<std::string> argv_texts;
  argv_texts.push_back(request.program);
  argv_texts.insert(argv_texts.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_texts = child_environment(request.env_overrides);
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);

  pid_t pid = -1;
  // A bare name is looked up on PATH, as a shell would; anything with a slash is taken as written.
  const bool search = request.program.find('/') == std::string::npos;
  rc = search ? posix_spawnp(&pid, request.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())
              : posix_spawn(&pid, request.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (rc != 0) {
    close_pipe();
    return std::unexpected(rc);
  }
  Child child{pid, -1};
  if (request.capture_stdout) {
    // The parent must give up its write end, or a reader would never see end of file after the
    // child exits.
    close(pipe_fds[1]);
    child.stdout_fd = pipe_fds[0];
  }
  return child;
}

// Returns the raw wait status, to be read with exited_cleanly or the wait macros; nothing when
// there is no such child to wait for, as after an earlier reap.
std::optional<int> reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

std::optional<int> reap_before(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // The descriptor becomes readable when the child ends, so poll can sleep until then instead of
  // checking repeatedly.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  while (true) {
    int status = 0;
    // Asked before the deadline is checked, so a child that has already ended is collected even
    // when no time is left.
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      if (pidfd >= 0) close(pidfd);
      return status;
    }
    if (got < 0 && errno != EINTR) break;
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      // Whole milliseconds are cut off, so 2.7 ms left reads as 2; adding 1 keeps poll from waking
      // before the deadline. Its result is not needed, as the loop asks waitpid again.
      poll(&p, 1, static_cast<int>(left.count()) + 1);
    } else {
      // Kernels without process descriptors: look again shortly.
      std::this_thread::sleep_for(std::min(left, milliseconds(10)));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return std::nullopt;
}

bool is_executable(const std::filesystem::path& tool) { return ::access(tool.c_str(), X_OK) == 0; }

bool exited_cleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The thread is detached, so `body` must own all it uses. False means that no thread could be
// created and `body` will not run.
bool start_named_thread(std::string_view name, std::function<void()> body) {
  try {
    std::thread([name = std::string(name), body = std::move(body)] {
      quorvel_core::set_current_thread_name(name);
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool run_accepting(const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds wait) {
  auto child = start_child(ChildRequest{program, args, std::nullopt, {}, false});
  if (!child) return false;

  struct Outcome {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<bool> value;
    bool closed = false;
  };
  // Shared with the waiter thread, because after a timeout this function returns while that thread
  // still has to store its result.
  auto outcome = std::make_shared<Outcome>();
  const pid_t pid = child->pid;
  const bool started = start_named_thread("quorvel-open", [outcome, pid] {
    const auto status = reap(pid);
    std::lock_guard lock(outcome->mutex);
    outcome->value = status && exited_cleanly(*status);
    outcome->closed = true;
    outcome->cv.notify_all();
  });
  if (!started) return false;

  std::unique_lock lock(outcome->mutex);
  // The predicate covers a tool that ended before the wait began, as well as wake-ups without a
  // notification.
  if (!outcome->cv.wait_for(lock, wait, [&] { return outcome->closed; })) {
    return true;  // still running: the tool accepted the request and the waiter reaps it later
  }
  return outcome->value.value_or(false);
}

}  // namespace quorvel_mac_sys::detail
