/*
 * Classifies a bundle path by its text alone, without asking the file system, and names the
 * result.
 */
#include "quorvel_app/app/bundle_location.hpp"

namespace quorvel_app::app {

std::string_view locationName(BundleLocation location) {
  switch (location) {
    case BundleLocation::translocated: return "translocated";
    case BundleLocation::diskImage: return "diskImage";
    case BundleLocation::fine: break;
  }
  return "fine";
}

BundleLocation detectBundleLocation(std::string_view path) {
  // Tested first, so /Volumes/X/AppTranslocation/Q.app counts as translocated and not as a disk
  // image.
  if (path.find("/AppTranslocation/") != std::string_view::npos) return BundleLocation::translocated;
  if (path.starts_with("/Volumes/")) return BundleLocation::diskImage;
  return BundleLocation::fine;
}

std::optional<std::string> locationPathToCheck(bool devMode, const std::optional<std::string>& debugBundlePath,
                                               const std::optional<std::string>& bundlePath) {
  // In dev mode without a debug path the result is nullopt; the real bundle path is not a
  // fallback.
  return devMode ? debugBundlePath : bundlePath;
}

}  // namespace quorvel_app::app
