#include "quorvel_app/desktop_testing/xvfb_session.hpp"

#include <unistd.h>

#include <vector>

namespace quorvel_app::desktop_testing {

XvfbSession::XvfbSession(const std::filesystem::path& log) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten",
                                           "tcp"},
                  std::vector<std::string>{"PATH=/usr/bin:/bin"}, log, fds[1]);
  ::close(fds[1]);
  // Xvfb writes the display number and a newline once it accepts clients.
  number_ = readAnnouncement(fds[0]);
}

}  // namespace quorvel_app::desktop_testing
