#pragma once

#include <filesystem>

namespace quorvel_app::desktop_testing {

// The program in the bundle-shaped tree the build lays out.
std::filesystem::path programPath();
// The bundle's resources, which the engine reads its catalogue from.
std::filesystem::path programResources();
// Where runs save their screenshots: inside the build folder, never checked in.
std::filesystem::path screenshotsFolder();

}  // namespace quorvel_app::desktop_testing
