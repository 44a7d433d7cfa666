#pragma once
// Installed applications as a test declares them: identifier -> location, location -> identifier. The display
// name of a path is its last component without ".app".

#include <map>
#include <string>

#include "quorvel_app/manager/app_lookup.hpp"

namespace quorvel_app::manager::testing {

class FakeAppLookup : public AppLookup {
 public:
  // Declares an installed application bundle.
  void install(const std::string& bundleId, const std::string& path) {
    locations[bundleId] = path;
    identifiers[path] = bundleId;
  }

  std::optional<std::string> applicationPath(std::string_view bundleId) const override {
    auto found = locations.find(std::string(bundleId));
    return found == locations.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  std::string displayName(std::string_view path) const override {
    std::string name(path.substr(path.find_last_of('/') + 1));
    if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
    return name;
  }
  std::optional<std::string> bundleIdentifier(std::string_view path) const override {
    auto found = identifiers.find(std::string(path));
    return found == identifiers.end() ? std::nullopt : std::optional<std::string>(found->second);
  }

  std::map<std::string, std::string> locations;
  std::map<std::string, std::string> identifiers;
};

}  // namespace quorvel_app::manager::testing
