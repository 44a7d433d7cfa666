#include "support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvel_mac_sync::testing {
namespace {

int bound_socket(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

void LoopbackServer::start(const std::string& address) {
  int port = server_.bind_to_any_port(address);
  if (port <= 0) throw std::runtime_error("cannot bind the loopback server");
  port_ = static_cast<std::uint16_t>(port);
  // The socket already listens: connections made before the loop runs wait in its backlog.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only reaches a server whose loop has begun; until then it would be lost and join() would hang.
  while (!server_.is_running()) std::this_thread::yield();
}

void LoopbackServer::stop() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

RawReplyServer::RawReplyServer(std::string reply) {
  listener_ = bound_socket(port_);
  ::listen(listener_, 1);
  thread_ = std::thread([this, reply = std::move(reply)] {
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    // Whatever the client says first (a request head, or a TLS hello this server cannot answer) is read
    // once; then comes the fixed reply.
    char buffer[4096];
    [[maybe_unused]] ssize_t n = ::read(client, buffer, sizeof buffer);
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(client);
  });
}

RawReplyServer::~RawReplyServer() {
  // Wakes a still-waiting accept.
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

std::uint16_t unused_port() {
  std::uint16_t port = 0;
  ::close(bound_socket(port));
  return port;
}

}  // namespace quorvel_mac_sync::testing
