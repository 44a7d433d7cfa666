#include "quorvel_app/desktop_testing/xvfb_session.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace quorvel_app::desktop_testing {
namespace {

using namespace std::chrono_literals;

// Display numbers are drawn from a wide range, not taken lowest-first as Xvfb's own -displayfd choice does: tests
// start and end servers side by side, and the lowest free number is the one a server that is still going away has
// just given up. A number counts as free only when neither its files in /tmp nor its abstract socket are in use:
// inside a root of its own /tmp is the root's while abstract sockets belong to the network namespace, which the
// root may share with the host.
constexpr int kLowestDisplay = 100;
constexpr int kHighestDisplay = 30000;
constexpr int kAttempts = 20;

bool abstractSocketBound(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const bool bound = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno != ECONNREFUSED;
  ::close(fd);
  return bound;
}

}  // namespace

bool displayInUse(int number) {
  const std::string n = std::to_string(number);
  std::error_code ignored;
  return std::filesystem::exists("/tmp/.X" + n + "-lock", ignored) ||
         std::filesystem::exists("/tmp/.X11-unix/X" + n, ignored) || abstractSocketBound("/tmp/.X11-unix/X" + n);
}

XvfbSession::XvfbSession(const std::filesystem::path& log) {
  std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(kLowestDisplay, kHighestDisplay);
  for (int attempt = 0; attempt < kAttempts && number_.empty(); ++attempt) {
    const int candidate = pick(random);
    if (displayInUse(candidate)) continue;
    int fds[2];
    if (::pipe(fds) != 0) return;
    // -noreset: by default the server resets when its last client leaves, and a client that connects during the
    // reset (a test's tool that has just ended, then the program starting) is refused.
    server_.emplace(std::vector<std::string>{"Xvfb", ":" + std::to_string(candidate), "-displayfd", "3", "-screen", "0",
                                             "1280x800x24", "-nolisten", "tcp", "-noreset"},
                    std::vector<std::string>{"PATH=/usr/bin:/bin"}, log, fds[1]);
    ::close(fds[1]);
    // Xvfb writes the display number and a newline once it accepts clients; one that lost the number to another
    // server in the meantime exits instead.
    number_ = readAnnouncement(fds[0]);
    if (number_.empty()) stop();
  }
}

XvfbSession::~XvfbSession() { stop(); }

void XvfbSession::stop() {
  // Asked to stop, Xvfb removes its lock and socket files, which would otherwise keep the number taken.
  if (!server_ || !server_->started()) return;
  server_->terminate();
  server_->wait(5s);
  server_.reset();
}

}  // namespace quorvel_app::desktop_testing
