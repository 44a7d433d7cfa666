#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "quorvel_app/desktop_testing/child_process.hpp"

namespace quorvel_app::desktop_testing {

// A private X server on a display Xvfb picks itself (-displayfd), 1280x800, no TCP. Ends with this object.
class XvfbSession {
 public:
  explicit XvfbSession(const std::filesystem::path& log);

  // The display number Xvfb chose ("" when it could not start); DISPLAY is ":" followed by it.
  const std::string& displayNumber() const { return number_; }
  bool ready() const { return !number_.empty(); }

 private:
  std::optional<Child> server_;
  std::string number_;
};

}  // namespace quorvel_app::desktop_testing
