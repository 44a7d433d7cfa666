#pragma once
// Application look-ups over application bundles on disk: a bundle's identifier is read from its
// Contents/Info.plist (XML form), an identifier is found by scanning the application folders.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/manager/app_lookup.hpp"

namespace quorvel_app::manager_views {

class BundleAppLookup : public manager::AppLookup {
 public:
  // The folders searched for an identifier, in order; by default "/Applications", "~/Applications" and
  // "/System/Applications".
  explicit BundleAppLookup(std::vector<std::filesystem::path> roots = defaultRoots());
  static std::vector<std::filesystem::path> defaultRoots();

  std::optional<std::string> applicationPath(std::string_view bundleId) const override;
  std::string displayName(std::string_view path) const override;
  std::optional<std::string> bundleIdentifier(std::string_view path) const override;

 private:
  std::vector<std::filesystem::path> roots_;
};

// The value of CFBundleIdentifier in the text of an XML property list, or nothing.
std::optional<std::string> bundleIdentifierInPlist(std::string_view xml);

}  // namespace quorvel_app::manager_views
