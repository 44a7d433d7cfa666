/*
 * Picks the data folder from the mode, an optional explicit folder and the home path, and tells
 * whether an explicit folder is the default one. An explicit folder is returned unchanged; it is
 * normalised only for the comparison.
 */
#include "quorvel_app/platform/data_folder.hpp"

#include <cstdlib>
#include <filesystem>

namespace quorvel_app::platform {
namespace {
std::filesystem::path defaultDataFolder(const std::string& mode, const char* home) {
  // Any mode other than exactly "prod" gets the development folder.
  const char* folder = mode == "prod" ? "Quorvel" : "Quorvel-Dev";
  return std::filesystem::path(home ? home : "/") / "Library/Application Support" / folder;
}
}  // namespace

std::string resolveDataFolder(const std::string& mode, const std::optional<std::string>& dataDir, const char* home) {
  if (dataDir) return *dataDir;
  return defaultDataFolder(mode, home).string();
}

std::string resolveDataFolder(const std::string& mode, const std::optional<std::string>& dataDir) {
  return resolveDataFolder(mode, dataDir, std::getenv("HOME"));
}

bool isDefaultDataFolder(const std::string& mode, const std::optional<std::string>& dataDir, const char* home) {
  if (!dataDir) return true;
  const auto normal = [](const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec).lexically_normal();
    // A trailing slash leaves an empty file name, so "/a/b/" and "/a/./b" both compare as "/a/b".
    // Symbolic links are not resolved.
    return absolute.has_filename() ? absolute : absolute.parent_path();
  };
  return normal(*dataDir) == normal(defaultDataFolder(mode, home));
}

bool isDefaultDataFolder(const std::string& mode, const std::optional<std::string>& dataDir) {
  return isDefaultDataFolder(mode, dataDir, std::getenv("HOME"));
}

}  // namespace quorvel_app::platform
