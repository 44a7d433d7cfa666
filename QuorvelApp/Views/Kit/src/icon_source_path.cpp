/*
 * Picks the file an icon is drawn from for a given path, and a generic icon kind to fall back on.
 * chooseIconSource branches on the path's status: a folder ending in ".app" goes to bundleIcon,
 * another folder gets only a generic kind, and a file with an image extension is its own source.
 * bundleIcon tries the name in Info.plist, then AppIcon.icns, then the first .icns in path order.
 * Filesystem queries report through error codes, so a missing file leads to the next choice
 * instead of an exception.
 */
#include "quorvel_app/kit/icon_source_path.hpp"

#include "regular_file.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_app::kit {
namespace {

namespace fs = std::filesystem;

bool hasImageExtension(const fs::path& path) {
  static constexpr std::array<std::string_view, 6> kExtensions{".icns", ".png", ".svg", ".jpg", ".jpeg", ".xpm"};
  std::string extension = path.extension().string();
  // The unsigned char parameter keeps bytes above 127 in tolower's valid range. "Photo.PNG" gives
  // ".png" and matches.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return std::ranges::find(kExtensions, extension) != kExtensions.end();
}

// Larger than any real Info.plist.
constexpr std::size_t kMaxInfoPlistBytes = 1 << 20;

// CFBundleIconFile of an XML Info.plist: the <string> after its <key>. A binary plist yields none.
std::optional<std::string> iconFileName(const fs::path& infoPlist) {
  const auto read = readRegularFile(infoPlist, kMaxInfoPlistBytes);
  if (!read) return std::nullopt;
  const std::string& body = *read;
  const auto key = body.find("<key>CFBundleIconFile</key>");
  if (key == std::string::npos) return std::nullopt;
  // Searching from the key's position passes over the strings of earlier keys.
  const auto open = body.find("<string>", key);
  if (open == std::string::npos) return std::nullopt;
  const auto start = open + std::string_view("<string>").size();
  const auto close = body.find("</string>", start);
  if (close == std::string::npos) return std::nullopt;
  std::string name = body.substr(start, close - start);
  // A name that leaves the resource folder is not an icon of this bundle.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<fs::path> bundleIcon(const fs::path& bundle) {
  std::error_code error;
  const fs::path resources = bundle / "Contents" / "Resources";
  if (auto name = iconFileName(bundle / "Contents" / "Info.plist")) {
    fs::path named = resources / *name;
    // "Logo" becomes "Logo.icns", while "Logo.png" stays as it is.
    if (named.extension().empty()) named += ".icns";
    if (fs::is_regular_file(named, error)) return named;
  }
  if (fs::is_regular_file(resources / "AppIcon.icns", error)) return resources / "AppIcon.icns";
  std::vector<fs::path> icons;
  for (fs::directory_iterator it(resources, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".icns") icons.push_back(it->path());
  }
  if (icons.empty()) return std::nullopt;
  // Directory order is unspecified, so the smallest path is taken to get the same icon on each
  // run.
  return *std::ranges::min_element(icons);
}

}  // namespace

IconSourceChoice chooseIconSource(const fs::path& given) {
  // "/x/Safari.app/" names the bundle as "/x/Safari.app" does.
  const fs::path path = given.has_filename() ? given : given.parent_path();
  std::error_code error;
  const auto status = fs::status(path, error);
  // The status follows symbolic links, so a link to a folder counts as a folder.
  if (error || !fs::exists(status)) return {std::nullopt, GenericIcon::file};
  if (fs::is_directory(status)) {
    if (path.extension() == ".app") return {bundleIcon(path), GenericIcon::application};
    return {std::nullopt, GenericIcon::folder};
  }
  if (hasImageExtension(path)) return {path, GenericIcon::file};
  return {std::nullopt, GenericIcon::file};
}

}  // namespace quorvel_app::kit
