#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "quorvel_app/desktop_testing/child_process.hpp"

namespace quorvel_app::desktop_testing {

// True when a server, or what is left of one, holds display `number`: its lock file, its socket file, or its
// abstract socket.
bool displayInUse(int number);

// A private X server, 1280x800, no TCP, on a display number that no other server on the machine uses, drawn at
// random. Ends with this object.
class XvfbSession {
 public:
  explicit XvfbSession(const std::filesystem::path& log);
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  // The display number ("" when it could not start); DISPLAY is ":" followed by it.
  const std::string& displayNumber() const { return number_; }
  bool ready() const { return !number_.empty(); }

 private:
  void stop();

  std::optional<Child> server_;
  std::string number_;
};

}  // namespace quorvel_app::desktop_testing
