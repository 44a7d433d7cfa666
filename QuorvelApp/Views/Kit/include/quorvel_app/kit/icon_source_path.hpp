#pragma once
// Which picture stands for a path: an image file read as it is, a bundle's .icns, or a generic icon by kind.
// Plain file-system rules, no Qt.

#include <filesystem>
#include <optional>

namespace quorvel_app::kit {

enum class GenericIcon { application, folder, file };

struct IconSourceChoice {
  std::optional<std::filesystem::path> imageFile;  // read this when it can be read
  GenericIcon fallback = GenericIcon::file;        // else draw this
};

// A directory ending in ".app" is an application bundle: its Contents/Resources icon named by Info.plist's
// CFBundleIconFile (".icns" added when missing), else "AppIcon.icns", else the first .icns by name. An image
// file (.icns, .png, .svg, .jpg, .xpm) is itself. A missing path is a generic file.
IconSourceChoice chooseIconSource(const std::filesystem::path& path);

}  // namespace quorvel_app::kit
