#pragma once
// The app's own URL scheme ("quorvel", "quorvel-dev" in the development mode) parsed into routes. Nothing a URL
// asks for runs or changes anything by itself: "add" only opens the review.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quorvel_app/shell/launch_options.hpp"

namespace quorvel_app {

struct ShowRoute {
  std::string query;  // possibly empty
  friend bool operator==(const ShowRoute&, const ShowRoute&) = default;
};
struct AddRoute {
  std::vector<std::string> paths;  // non-empty, each absolute
  friend bool operator==(const AddRoute&, const AddRoute&) = default;
};
struct SettingsRoute {
  friend bool operator==(const SettingsRoute&, const SettingsRoute&) = default;
};
struct AccountRoute {
  friend bool operator==(const AccountRoute&, const AccountRoute&) = default;
};

using URLRoute = std::variant<ShowRoute, AddRoute, SettingsRoute, AccountRoute>;

// The scheme accepted in `mode`: "quorvel" or "quorvel-dev".
std::string_view urlScheme(AppModeKind mode);

// Parses one URL against the expected (lower-case) scheme; nothing for a wrong scheme, an unparseable URL, an
// unknown action or an "add" without an absolute path. Raw non-ASCII bytes and spaces are taken as if
// percent-encoded.
std::optional<URLRoute> parseURLRoute(std::string_view url, std::string_view scheme);

// The "review.open" parameters of an add route: the same as a drop of those paths on the launcher. Nothing when
// a path is not valid UTF-8 (JSON cannot carry it, and a replaced byte would name another file).
std::optional<std::string> addRouteReviewParams(const AddRoute& route);

}  // namespace quorvel_app
