#pragma once
// The desktop's answers about applications that the drafts need: where the application with a bundle identifier
// is, what a path is called in the file manager, and which identifier the bundle at a path carries.

#include <optional>
#include <string>
#include <string_view>

namespace quorvel_app::manager {

class AppLookup {
 public:
  virtual ~AppLookup() = default;
  // The location of the application with that bundle identifier, or nothing when none is installed.
  virtual std::optional<std::string> applicationPath(std::string_view bundleId) const = 0;
  // The name the file manager shows for the path.
  virtual std::string displayName(std::string_view path) const = 0;
  // The bundle identifier of the application bundle at the path; nothing when it is no bundle or has none.
  virtual std::optional<std::string> bundleIdentifier(std::string_view path) const = 0;
};

}  // namespace quorvel_app::manager
