#include "client/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
    for (const auto& [key, value] : extra) replaced = replaced || key == name;
    if (!replaced) out.emplace_back(text);
  }
  for (const auto& [key, value] : extra) out.push_back(key + "=" + value);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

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

std::optional<std::pair<std::shared_ptr<ChildProcess>, quorvel_core::UniqueFd>> ChildProcess::spawn(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env) {
  ignore_sigpipe_once();
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return std::nullopt;
  quorvel_core::UniqueFd child_in(to_child[0]), input(to_child[1]);
  if (pipe2(from_child, O_CLOEXEC) != 0) return std::nullopt;
  quorvel_core::UniqueFd output(from_child[0]), child_out(from_child[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, child_in.get(), 0);
  posix_spawn_file_actions_adddup2(&setup.actions, child_out.get(), 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = child_environment(env);
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv_texts[0].c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()) != 0) {
    return std::nullopt;
  }
  return std::make_pair(std::shared_ptr<ChildProcess>(new ChildProcess(pid, std::move(input))), std::move(output));
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::write_line(std::string_view line) {
  std::lock_guard lock(input_mutex_);
  if (!input_) return false;
  while (!line.empty()) {
    const ssize_t written = ::write(input_.get(), line.data(), line.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // EPIPE: the helper has exited
    line.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool ChildProcess::running() {
  std::lock_guard lock(process_mutex_);
  if (reaped_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  reaped_ = true;  // exited, or the poll failed: either way it is no longer ours to talk to
  return false;
}

void ChildProcess::stop() {
  {
    std::lock_guard lock(input_mutex_);
    input_.reset();
  }
  const auto deadline = std::chrono::steady_clock::now() + stop_grace;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(process_mutex_);
      if (reaped_) return;
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        reaped_ = true;
        return;
      }
      if (done < 0) break;
    }
    std::this_thread::sleep_for(stop_poll);
  }
  std::lock_guard lock(process_mutex_);
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

}  // namespace quorvel_sync_host::client::detail
