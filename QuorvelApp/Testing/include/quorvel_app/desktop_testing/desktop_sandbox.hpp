#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/xvfb_session.hpp"

namespace quorvel_app::desktop_testing {

// A fresh folder for one run of the real program: home/, a runtime/ only its owner may enter (as
// XDG_RUNTIME_DIR must be), and a private Xvfb logging to xvfb.log. Xvfb stops and the folder goes with this.
class DesktopSandbox {
 public:
  explicit DesktopSandbox(std::filesystem::path root);
  ~DesktopSandbox();
  DesktopSandbox(const DesktopSandbox&) = delete;
  DesktopSandbox& operator=(const DesktopSandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // ":N", or "" when Xvfb could not start.
  std::string display() const;
  // DISPLAY, the xcb platform, HOME and the XDG folders inside the sandbox, a plain PATH and a UTF-8 locale.
  std::vector<std::string> environment() const;

 private:
  std::filesystem::path root_;
  std::optional<XvfbSession> xvfb_;
};

}  // namespace quorvel_app::desktop_testing
