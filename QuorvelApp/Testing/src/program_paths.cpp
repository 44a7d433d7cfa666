/*
 * Builds the paths of the program, its resources and the screenshots from macros fixed at compile
 * time; none is checked for existence.
 */
#include "quorvel_app/desktop_testing/program_paths.hpp"

namespace quorvel_app::desktop_testing {

std::filesystem::path programPath() { return std::filesystem::path(QUORVEL_APP_BUNDLE) / "Contents/MacOS/Quorvel"; }

std::filesystem::path programResources() { return std::filesystem::path(QUORVEL_APP_BUNDLE) / "Contents/Resources"; }

std::filesystem::path screenshotsFolder() { return QUORVEL_SCREENSHOTS; }

}  // namespace quorvel_app::desktop_testing
