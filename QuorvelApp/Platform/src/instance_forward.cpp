#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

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

bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The receipt is one line "ok"; anything else, or silence until the time limit, is a refusal.
bool awaitReceipt(int fd, int timeoutMs) {
  std::string reply;
  char buffer[16];
  while (reply.size() < 3) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  return reply == "ok\n";
}

}  // namespace

ForwardOutcome forwardToRunningInstance(const std::string& dataFolder, const std::vector<InstanceRequest>& requests,
                                        int timeoutMs) {
  auto path = UnixSocketPath::make(dataFolder, kSocketFileName);
  if (!path) return ForwardOutcome::noInstance;
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return ForwardOutcome::noInstance;
  const auto& address = path->address();
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return ForwardOutcome::noInstance;
  }
  // A socket of another user in our data folder is nobody we talk to.
  if (!peerIsSameUser(socket.get())) return ForwardOutcome::refused;
  if (!sendAll(socket.get(), encodeRequests(requests))) return ForwardOutcome::refused;
  ::shutdown(socket.get(), SHUT_WR);
  return awaitReceipt(socket.get(), timeoutMs) ? ForwardOutcome::delivered : ForwardOutcome::refused;
}

}  // namespace quorvel_app::platform
