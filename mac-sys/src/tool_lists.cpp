// The two list queries run a tool and read its whole output. The output and the exit share one deadline,
// so a tool that closes its output and then hangs cannot hold the caller past it.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "process.hpp"
#include "quorvel_core/thread_name.hpp"
#include "quorvel_mac_sys/paths.hpp"
#include "quorvel_mac_sys/platform.hpp"
#include "quorvel_mac_sys/text.hpp"

namespace quorvel_mac_sys {
namespace {

using Clock = std::chrono::steady_clock;

// Reads until end of file; nothing on a read error, past the deadline, or beyond the size cap.
std::optional<std::string> read_all(int fd, Clock::time_point deadline) {
  // The descriptor is left open on every return; closing it is the caller's task.
  std::string out;
  char buffer[65536];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    // The cast above drops fractions, so one millisecond is added: with 1.7 ms left the cast gives
    // 1 and poll waits 2, rather than waking just before the deadline. A timeout goes back to the
    // check at the top, which ends the loop.
    const int ready = poll(&p, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (ready == 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::nullopt;
    }
    if (n == 0) return out;
    // Tested before the append, so `out` never grows past the cap; output of exactly that size is
    // accepted.
    if (out.size() + static_cast<std::size_t>(n) > max_tool_output) return std::nullopt;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// SIGKILL cannot be caught or ignored, so the wait without a deadline that follows can end. The
// pid must not have been reaped yet, or it could belong to another process.
void kill_and_reap(pid_t pid) {
  kill(pid, SIGKILL);
  detail::reap(pid);
}

}  // namespace

std::optional<std::string> run_with_timeout(const fs::path& program, const std::string& argument,
                                            std::chrono::milliseconds wait) {
  // Taken before the start, so the time spent starting the child counts against `wait`.
  const auto deadline = Clock::now() + wait;
  auto child = detail::start_child(detail::ChildRequest{program.native(), {argument}, std::nullopt, {}, true});
  if (!child) return std::nullopt;
  const pid_t pid = child->pid;
  const int fd = child->stdout_fd;

  std::optional<std::string> text;
  try {
    // The reader writes `text` and closes the descriptor. The join comes before `text` is looked
    // at, which is why no lock is needed.
    std::thread reader([&] {
      quorvel_core::set_current_thread_name("quorvel-reader");
      auto bytes = read_all(fd, deadline);
      // Output that is not valid UTF-8 leaves `text` empty and is handled below like a failed
      // read.
      if (bytes && is_valid_utf8(*bytes)) text = std::move(bytes);
      close(fd);
    });
    reader.join();
  } catch (const std::system_error&) {
    // If the thread could not be created its body never ran, so the descriptor is still open here
    // and the child has not been reaped.
    close(fd);
    kill_and_reap(pid);
    return std::nullopt;
  }
  if (!text) {
    kill_and_reap(pid);
    return std::nullopt;
  }
  const auto status = detail::reap_before(pid, deadline);
  if (!status) {
    kill_and_reap(pid);
    return std::nullopt;
  }
  // reap_before has already reaped the child on this path, so it must not be killed or waited for
  // again.
  if (!detail::exited_cleanly(*status)) return std::nullopt;
  return text;
}

// Blank lines are skipped and the cap counts names kept, not lines read. "Morning\r\n\nLunch"
// gives Morning and Lunch; the last line needs no newline, because `end` then becomes the size and
// `pos` moves past it.
std::vector<std::string> parse_shortcut_list(std::string_view output) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < output.size() && names.size() < max_shortcut_names) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string name = trim_white(line);
    if (!name.empty()) names.push_back(std::move(name));
    pos = end + 1;
  }
  return names;
}

// Keeps absolute application paths that lie outside the system folders, outside other applications
// and outside the default roots for `home`. The order of the output is preserved and duplicates
// are not removed.
std::vector<fs::path> filter_spotlight_paths(std::string_view output, const fs::path& home) {
  const auto excluded = default_roots(home);
  std::vector<fs::path> kept;
  std::size_t pos = 0;
  while (pos < output.size() && kept.size() < max_spotlight_paths) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string_view::npos) end = output.size();
    const std::string line = trim_white(output.substr(pos, end - pos));
    // Advanced before the checks, since each `continue` below would otherwise read the same line
    // forever.
    pos = end + 1;
    if (!line.starts_with("/") || line.starts_with("/System/") || line.starts_with("/Library/Apple/")) continue;
    const fs::path path(line);
    if (!has_app_extension(path)) continue;
    const auto comps = path_components(path);
    bool nested = false;
    // The last component is left out because it is the application itself. /opt/A.app stays, while
    // /opt/A.app/Contents/B.app is dropped because of A.app.
    for (std::size_t i = 0; i + 1 < comps.size(); ++i) nested = nested || has_app_extension(comps[i]);
    if (nested) continue;
    bool in_default = false;
    for (const auto& root : excluded) in_default = in_default || is_under(path, root);
    if (!in_default) kept.push_back(path);
  }
  return kept;
}

}  // namespace quorvel_mac_sys
