#pragma once

namespace quorvel_app::platform {

// Whether the process at the other end of a connected local socket runs as this process's user.
bool peerIsSameUser(int socketFd);

}  // namespace quorvel_app::platform
