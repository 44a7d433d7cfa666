/*
 * Takes requests from processes of the same user over a Unix stream socket in the data folder,
 * driven by the Qt event loop. listen publishes the socket, acceptPeers turns an admitted
 * connection into a Peer, and readPeer collects its bytes until the client ends its stream, then
 * decodes them, answers "ok" and calls the handler. A peer that is too slow, too long or malformed
 * goes through dropPeer without a receipt. peers_ tracks the open connections by descriptor.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QTimer>

#include "peer_credentials.hpp"
#include "quorvel_app/platform/instance_channel.hpp"
#include "unix_socket_path.hpp"

namespace quorvel_app::platform {

struct InstanceChannelServer::Peer {
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> deadline;
  std::string received;
};

InstanceChannelServer::InstanceChannelServer(Handler handler, Limits limits, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits) {}

InstanceChannelServer::~InstanceChannelServer() {
  for (auto& [fd, peer] : peers_) {
    // The notifier goes before its descriptor is closed, so it is not left watching a dead number.
    peer->notifier.reset();
    ::close(fd);
  }
  listenNotifier_.reset();
  // listen() stores the descriptor only on success; a server that failed to listen must not unlink
  // another instance's socket.
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    if (auto path = UnixSocketPath::make(socketPath_, kSocketFileName)) ::unlink(path->path().c_str());
  }
}

bool InstanceChannelServer::listen(const std::string& dataFolder) {
  // Bound under a private name, made 0600 and only then renamed into place, so the socket is never reachable
  // with wider permissions.
  const std::string temporaryName = std::string(kSocketFileName) + "." + std::to_string(::getpid());
  auto temporary = UnixSocketPath::make(dataFolder, temporaryName);
  auto final = UnixSocketPath::make(dataFolder, kSocketFileName);
  if (!temporary || !final) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  ::unlink(temporary->path().c_str());
  const auto& address = temporary->address();
  // rename replaces a socket file left by an earlier process in one step, and the bound socket is
  // then reached under the new name.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(temporary->path().c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
      std::rename(temporary->path().c_str(), final->path().c_str()) != 0) {
    ::unlink(temporary->path().c_str());
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  socketPath_ = dataFolder;
  listenNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(listenNotifier_.get(), &QSocketNotifier::activated, this, [this] { acceptPeers(); });
  return true;
}

void InstanceChannelServer::acceptPeers() {
  // One activation may stand for several waiting connections, so the queue is drained.
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nobody else waiting
    }
    // Closed unread: the client sees the end of the stream at once and reports that it was not taken.
    if (peers_.size() >= limits_.maxPeers || !peerIsSameUser(fd)) {
      ::close(fd);
      continue;
    }
    auto peer = std::make_unique<Peer>();
    peer->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(peer->notifier.get(), &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
    peer->deadline = std::make_unique<QTimer>();
    peer->deadline->setSingleShot(true);
    connect(peer->deadline.get(), &QTimer::timeout, this, [this, fd] { dropPeer(fd); });
    // Runs from the accept and is not restarted by reads, so a client sending one byte at a time
    // is still cut off.
    peer->deadline->start(limits_.readDeadlineMs);
    peers_.emplace(fd, std::move(peer));
  }
}

void InstanceChannelServer::readPeer(int fd) {
  auto found = peers_.find(fd);
  if (found == peers_.end()) return;
  Peer& peer = *found->second;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more later
    if (n < 0) break;
    if (n == 0) {
      // End of stream marks a complete delivery; the receipt goes out only if the whole message
      // decodes.
      auto requests = decodeRequests(peer.received);
      if (requests) ::send(fd, "ok\n", 3, MSG_NOSIGNAL);
      dropPeer(fd);
      // The reference peer is dangling after dropPeer; requests holds its own strings and stays
      // valid.
      if (requests && handler_) handler_(*requests);
      return;
    }
    peer.received.append(buffer, static_cast<std::size_t>(n));
    // Exactly kMaxInstanceMessageBytes still passes, as in decodeRequests; one byte more drops the
    // peer.
    if (peer.received.size() > kMaxInstanceMessageBytes) break;
  }
  dropPeer(fd);
}

// Called from the peer's own notifier or timer, so those go on a later turn, disabled first.
void InstanceChannelServer::dropPeer(int fd) {
  auto found = peers_.find(fd);
  if (found == peers_.end()) return;
  std::unique_ptr<Peer> peer = std::move(found->second);
  // Erased before the close, since the kernel may give the same number to the next accepted
  // connection, which needs the key free.
  peers_.erase(found);
  peer->notifier->setEnabled(false);
  peer->notifier.release()->deleteLater();
  peer->deadline->stop();
  peer->deadline.release()->deleteLater();
  ::close(fd);
}

}  // namespace quorvel_app::platform
