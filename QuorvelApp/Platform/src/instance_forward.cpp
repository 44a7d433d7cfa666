#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "peer_credentials.hpp"
#include "quorvel_app/platform/instance_channel.hpp"
#include "unix_socket_path.hpp"

namespace quorvel_app::platform {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on a non-blocking socket until the deadline; false when it passed.
bool awaitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd waiting{fd, events, 0};
    const int ready = ::poll(&waiting, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// A local socket whose listener's queue is full answers EAGAIN: tried again until the deadline, never blocked on.
// No socket yet (or nobody listening on it) is tried again as well: the instance that holds the lock may still be
// starting, and it listens only once it is ready.
enum class Connected { yes, nobody, busy };
Connected connectBefore(int fd, const sockaddr_un& address, Clock::time_point deadline,
                        const std::function<void()>& beforeRetry) {
  constexpr auto kRetryPause = std::chrono::milliseconds(20);
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return Connected::yes;
    if (errno == EINTR) continue;
    const bool busy = errno == EAGAIN;
    if (!busy && errno != ENOENT && errno != ECONNREFUSED) return Connected::nobody;
    if (Clock::now() + kRetryPause >= deadline) return busy ? Connected::busy : Connected::nobody;
    if (beforeRetry) beforeRetry();
    std::this_thread::sleep_for(kRetryPause);
  }
}

bool sendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!awaitReady(fd, POLLOUT, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The receipt is one line "ok"; anything else, or silence until the deadline, is a refusal.
bool awaitReceipt(int fd, Clock::time_point deadline) {
  std::string reply;
  char buffer[16];
  while (reply.size() < 3) {
    if (!awaitReady(fd, POLLIN, deadline)) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  return reply == "ok\n";
}

}  // namespace

ForwardOutcome forwardToRunningInstance(const std::string& dataFolder, const std::vector<InstanceRequest>& requests,
                                        int timeoutMs, const std::function<void()>& beforeRetry) {
  auto path = UnixSocketPath::make(dataFolder, kSocketFileName);
  if (!path) return ForwardOutcome::noInstance;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return ForwardOutcome::noInstance;
  switch (connectBefore(socket.get(), path->address(), deadline, beforeRetry)) {
    case Connected::yes: break;
    case Connected::nobody: return ForwardOutcome::noInstance;
    case Connected::busy: return ForwardOutcome::refused;
  }
  // A socket of another user in our data folder is nobody we talk to.
  if (!peerIsSameUser(socket.get())) return ForwardOutcome::refused;
  if (!sendAll(socket.get(), encodeRequests(requests), deadline)) return ForwardOutcome::refused;
  ::shutdown(socket.get(), SHUT_WR);
  return awaitReceipt(socket.get(), deadline) ? ForwardOutcome::delivered : ForwardOutcome::refused;
}

}  // namespace quorvel_app::platform
