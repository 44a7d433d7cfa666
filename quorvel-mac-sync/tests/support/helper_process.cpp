/*
 * Starts a program with its three standard streams on pipes and talks to it line by line. A
 * request is written as one JSON line, output is collected in a buffer until a whole line can be
 * handed out, and the exit status is taken once and kept. The error stream is read only while
 * waiting for the exit, so the input has to be closed before that when the program runs until its
 * input ends.
 */
#include "support/helper_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quorvel_mac_sync::testing {
namespace {

// Close-on-exec keeps the parent's ends out of the child; the copies dup2 makes on 0, 1 and 2 do
// not carry the flag.
void make_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
}

// The -1 makes a second close harmless, as when the destructor follows close_input().
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

HelperProcess::HelperProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const std::filesystem::path& home) {
  // A helper that has exited must show up as a failed write here, not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child gets its three pipes and nothing else of this process (the fake service's sockets included).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"HOME=" + home.string(), "PATH=/usr/bin:/bin"};
  // Sanitizer settings reach the child, so a leak in it fails the test too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  // Pointers are taken only once the list is complete, since a growing vector moves its strings.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int rc = ::posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  // The child's ends are closed here next: with out[1] still open in this process, reading the
  // output would never reach its end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  input_ = in[1];
  output_ = out[0];
  errors_ = err[0];
  if (rc != 0) throw std::runtime_error("cannot start " + words[0]);
}

HelperProcess::~HelperProcess() {
  // The order matters: the child first sees the end of its input, and errors_ stays open because
  // wait() still reads from it.
  close_input();
  close_fd(output_);
  if (!status_ && pid_ > 0) wait();
  close_fd(errors_);
}

bool HelperProcess::write_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One read may bring several lines: after "a\nb\n" this returns "a", and the next call takes "b"
// from the buffer without reading. The deadline is set once, so partial lines do not extend it.
std::optional<std::string> HelperProcess::read_line(std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // poll() ignores a negative descriptor and would sit out the whole limit.
    if (left.count() <= 0 || output_ < 0) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char chunk[65536];
    ssize_t n = ::read(output_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

nlohmann::json HelperProcess::call(const std::string& op, const nlohmann::json& args) {
  std::uint64_t id = next_id_++;
  nlohmann::json request = {{"id", id}, {"op", op}, {"args", args}};
  if (!write_raw(request.dump() + "\n")) return nullptr;
  auto line = read_line();
  if (!line) return nullptr;
  nlohmann::json response = nlohmann::json::parse(*line, nullptr, false);
  // Ids start at 1, so an answer without an id counts as 0 and never matches.
  if (response.is_discarded() || !response.is_object() || response.value("id", std::uint64_t{0}) != id) {
    return nullptr;
  }
  return response;
}

void HelperProcess::close_input() { close_fd(input_); }
void HelperProcess::close_output() { close_fd(output_); }

int HelperProcess::wait() {
  // A child can be reaped only once, so later calls get the kept status.
  if (status_) return *status_;
  // Drained first, so that a child with much to say on its error output cannot block before it exits.
  errors_text_ = read_errors();
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return *status_;
}

std::string HelperProcess::error_output() {
  wait();
  return errors_text_;
}

std::string HelperProcess::read_errors() {
  std::string text;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(errors_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

Finished run_helper(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& home, std::string_view input) {
  HelperProcess helper(program, args, home);
  helper.write_raw(input);
  helper.close_input();
  Finished finished;
  while (auto line = helper.read_line()) finished.output += *line + "\n";
  finished.status = helper.wait();
  finished.errors = helper.error_output();
  return finished;
}

}  // namespace quorvel_mac_sync::testing
