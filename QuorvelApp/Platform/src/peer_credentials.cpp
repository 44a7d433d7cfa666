/*
 * Compares the user ID the kernel holds for the socket's peer with our own; a failed query counts
 * as different.
 */
#include "peer_credentials.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace quorvel_app::platform {

bool peerIsSameUser(int socketFd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return length == sizeof credentials && credentials.uid == ::getuid();
}

}  // namespace quorvel_app::platform
