#pragma once
// The bundle-shaped tree the program runs from: <bundle>/Contents/MacOS/Quorvel, Contents/Resources,
// Contents/Helpers and Contents/Info.plist (whose QVMode says the mode).

#include <optional>
#include <string>

namespace quorvel_app::app {

struct BundleLayout {
  std::optional<std::string> bundlePath;  // nothing when the executable does not sit in Contents/MacOS
  std::string resourcesDir;               // empty without a Contents/Resources folder
  std::string infoPlist;                  // empty without a bundle

  static BundleLayout fromExecutable(const std::string& executablePath);
};

// The text value of `key` in an XML or binary property list file; nothing when the file, the key or a text
// value is missing.
std::optional<std::string> readPlistText(const std::string& path, const std::string& key);

}  // namespace quorvel_app::app
