#pragma once
// Starting and reaping child processes. Every child gets descriptors 0-2 only, default signal dispositions and
// an empty signal mask, whatever the engine's threads have set up for themselves.

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_mac_sys::detail {

struct ChildRequest {
  std::string program;
  std::vector<std::string> args;  // without the program name, which becomes argv[0]
  std::optional<std::string> cwd;
  std::map<std::string, std::string> env_overrides;
  bool capture_stdout = false;  // else standard output goes to the null device
};

struct Child {
  pid_t pid = -1;
  int stdout_fd = -1;  // read end when captured; close-on-exec; owned by the caller
};

// Starts the child; the error is an errno value.
std::expected<Child, int> start_child(const ChildRequest& request);

// Waits for the child to end and reaps it; the wait status, or nothing when waiting failed.
std::optional<int> reap(pid_t pid);

// Waits until the child ends or `deadline` passes; reaps it when it ended. Nothing when still running.
std::optional<int> reap_before(pid_t pid, std::chrono::steady_clock::time_point deadline);

// True when `tool` names a file this process may run.
bool is_executable(const std::filesystem::path& tool);

// True for a wait status of a normal exit with status 0.
bool exited_cleanly(int status);

// Runs `body` on a detached thread with that name; false when the thread could not be started.
bool start_named_thread(std::string_view name, std::function<void()> body);

// Runs `program` with `args` (standard streams on the null device) and waits at most `wait` on the thread
// "quorvel-open": true when it exited with status 0 or is still running when the wait ends.
bool run_accepting(const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds wait);

}  // namespace quorvel_mac_sys::detail
