#pragma once
// The running-location check: a copy run from a disk image or a relocated download may lose features that need
// a stable place (starting at login, the Services entry), so the user is asked to move it once per launch.

#include <optional>
#include <string>
#include <string_view>

namespace quorvel_app::app {

enum class BundleLocation { fine, translocated, diskImage };

// "fine", "translocated" or "diskImage".
std::string_view locationName(BundleLocation location);

// translocated: the path holds "/AppTranslocation/"; diskImage: it begins with "/Volumes/"; otherwise fine.
BundleLocation detectBundleLocation(std::string_view path);

// The path the check looks at: in the development mode the `--debug-bundle-path` value (nothing without it), in
// the production mode the bundle's own path.
std::optional<std::string> locationPathToCheck(bool devMode, const std::optional<std::string>& debugBundlePath,
                                               const std::optional<std::string>& bundlePath);

}  // namespace quorvel_app::app
