#pragma once
// Starting the app at login. The platform implements it (an XDG autostart entry on Linux).

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_app {

enum class LoginItemStatus { enabled, notRegistered, requiresApproval, notFound };

std::optional<LoginItemStatus> loginItemStatusFromRaw(std::string_view raw);
std::string_view rawValue(LoginItemStatus status);

class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual LoginItemStatus status() const = 0;
  // Registers (true) or unregisters (false); the platform's error text is passed back unchanged.
  virtual std::expected<void, std::string> setEnabled(bool enabled) = 0;
};

}  // namespace quorvel_app
