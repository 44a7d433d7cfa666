/*
 * Finds the bundle, its property list and its resources from the path of the executable, and reads
 * single text values from a property list. A miss comes back as empty strings or nullopt, which
 * the caller has to test for.
 */
#include "quorvel_app/app/bundle_layout.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace quorvel_app::app {
namespace fs = std::filesystem;

BundleLayout BundleLayout::fromExecutable(const std::string& executablePath) {
  BundleLayout layout;
  const fs::path macos = fs::path(executablePath).parent_path();
  const fs::path contents = macos.parent_path();
  // /opt/Q.app/Contents/MacOS/q gives the bundle path /opt/Q.app, while /usr/bin/q returns the
  // layout as constructed.
  if (macos.filename() != "MacOS" || contents.filename() != "Contents") return layout;
  layout.bundlePath = contents.parent_path().string();
  layout.infoPlist = (contents / "Info.plist").string();
  std::error_code ec;
  // With the error code a missing or unreadable folder counts as false and does not throw, so
  // resourcesDir stays unset.
  if (fs::is_directory(contents / "Resources", ec)) layout.resourcesDir = (contents / "Resources").string();
  return layout;
}

std::optional<std::string> readPlistText(const std::string& path, const std::string& key) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  std::unique_ptr<void, decltype(&plist_free)> owner(root, &plist_free);
  if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  // The node belongs to root and goes with it, so it must not be freed on its own.
  plist_t node = plist_dict_get_item(root, key.c_str());
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* value = nullptr;
  plist_get_string_val(node, &value);
  if (!value) return std::nullopt;
  std::string text(value);
  // The library allocated this string for the caller, so it is freed separately from the tree.
  std::free(value);
  return text;
}

}  // namespace quorvel_app::app
