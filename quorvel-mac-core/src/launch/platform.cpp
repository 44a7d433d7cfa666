/*
 * Forwards the engine's platform requests to the wrapped platform_ object and turns its answers
 * into the core's types. Queries hand back what the platform reports, while the two actions, open
 * and reveal, pass through convert, so their callers meet core errors and never a LaunchError.
 */
#include "quorvel_mac_core/platform.hpp"

namespace quorvel_mac_core::engine {
namespace {

Result<void> convert(const std::expected<void, quorvel_mac_sys::LaunchError>& outcome) {
  if (outcome) return {};
  // Only io keeps its own code; each other launch error becomes invalid_argument, and the message
  // carries what the code no longer tells.
  auto code =
      outcome.error().code == quorvel_mac_sys::LaunchErrorCode::io ? ErrorCode::io : ErrorCode::invalid_argument;
  return fail(code, outcome.error().message);
}

}  // namespace

std::optional<std::uint32_t> MacPlatformAdapter::mount_flags(const std::filesystem::path& path) const {
  return platform_->mount_flags(path.native());
}

std::vector<std::string> MacPlatformAdapter::shortcut_names() const { return platform_->shortcut_names(); }

std::vector<std::filesystem::path> MacPlatformAdapter::spotlight_app_paths() const {
  return platform_->spotlight_app_paths();
}

std::optional<std::string> MacPlatformAdapter::app_path_for_bundle_id(const std::string& bundle_id) const {
  return platform_->app_path_for_bundle_id(bundle_id);
}

Result<void> MacPlatformAdapter::open(const quorvel_mac_sys::LaunchPlan& plan) const {
  return convert(platform_->open(plan));
}

Result<void> MacPlatformAdapter::reveal(const std::filesystem::path& path) const {
  return convert(platform_->reveal(path));
}

}  // namespace quorvel_mac_core::engine
