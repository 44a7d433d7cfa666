// What the engine needs of the operating system. The app runs it with the Linux stand-in of the macOS
// platform; tests give it a fake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <quorvel_mac_sys/launch_plan.hpp>
#include <quorvel_mac_sys/platform.hpp>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::engine {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::optional<std::uint32_t> mount_flags(const std::filesystem::path& path) const = 0;
  virtual std::vector<std::string> shortcut_names() const = 0;
  virtual std::vector<std::filesystem::path> spotlight_app_paths() const = 0;
  virtual std::optional<std::string> app_path_for_bundle_id(const std::string& bundle_id) const = 0;
  virtual Result<void> open(const quorvel_mac_sys::LaunchPlan& plan) const = 0;
  virtual Result<void> reveal(const std::filesystem::path& path) const = 0;
};

// The platform over quorvel_mac_sys::MacPlatform; its launch errors become engine errors unchanged.
class MacPlatformAdapter final : public Platform {
 public:
  explicit MacPlatformAdapter(std::shared_ptr<const quorvel_mac_sys::MacPlatform> platform)
      : platform_(std::move(platform)) {}
  std::optional<std::uint32_t> mount_flags(const std::filesystem::path& path) const override;
  std::vector<std::string> shortcut_names() const override;
  std::vector<std::filesystem::path> spotlight_app_paths() const override;
  std::optional<std::string> app_path_for_bundle_id(const std::string& bundle_id) const override;
  Result<void> open(const quorvel_mac_sys::LaunchPlan& plan) const override;
  Result<void> reveal(const std::filesystem::path& path) const override;

 private:
  std::shared_ptr<const quorvel_mac_sys::MacPlatform> platform_;
};

}  // namespace quorvel_mac_core::engine
