#pragma once
// The engine's contact with the operating system for launching and for its few system queries. Holds no
// changing state: every operation may run on any thread, concurrently; waits for children are bounded.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "quorvel_mac_sys/launch_error.hpp"
#include "quorvel_mac_sys/launch_plan.hpp"
#include "quorvel_mac_sys/tools.hpp"
#include "quorvel_mac_sys/workspace.hpp"

namespace quorvel_mac_sys {

namespace fs = std::filesystem;

// The mount flag the engine requires of an extra scan root.
inline constexpr std::uint32_t mount_local_flag = 0x1000;
inline constexpr std::uint32_t mount_read_only_flag = 0x1;

inline constexpr std::size_t max_shortcut_names = 300;
inline constexpr std::size_t max_spotlight_paths = 500;
// Output of a list tool beyond this many bytes is refused whole.
inline constexpr std::size_t max_tool_output = 16u << 20;

class MacPlatform {
 public:
  MacPlatform(PlatformTools tools, std::shared_ptr<Workspace> workspace);

  std::optional<std::uint32_t> mount_flags(std::string_view path) const;
  std::vector<std::string> shortcut_names() const;
  std::vector<fs::path> spotlight_app_paths() const;
  std::optional<std::string> app_path_for_bundle_id(const std::string& bundle_id) const;
  std::expected<void, LaunchError> open(const LaunchPlan& plan) const;
  std::expected<void, LaunchError> reveal(const fs::path& path) const;

  const PlatformTools& tools() const { return tools_; }

 private:
  // Success for `opened`; otherwise the io failure with `message`, naming the open tool when it is missing.
  std::expected<void, LaunchError> opened_or_failed(OpenResult result, std::string message) const;

  PlatformTools tools_;
  std::shared_ptr<Workspace> workspace_;
};

// The name a message uses for a path: the file stem, else the file name, else the whole path, as text.
std::string plan_display_name(const fs::path& path);

// Runs `program argument` with output captured; the output when it is valid UTF-8, at most `max_tool_output`
// bytes, and the program exited with status 0, all before `deadline` has passed. Otherwise the child is killed
// and nothing is returned.
std::optional<std::string> run_with_timeout(const fs::path& program, const std::string& argument,
                                            std::chrono::milliseconds deadline = std::chrono::seconds(5));

// Runs the open tool with `args`; `message` is the failure's text.
std::expected<void, LaunchError> run_open(const PlatformTools& tools, const std::vector<std::string>& args,
                                          const std::string& message);

// The open tool's arguments for "open_with" and "open_app"; nothing for other plans.
std::optional<std::vector<std::string>> open_command_args(const LaunchPlan& plan);

// Creates a new command file in `folder` holding a login-zsh script; never reuses or follows an existing name.
std::expected<fs::path, std::error_code> write_command_file(const fs::path& folder, std::string_view script);

// Creates `path` exclusively (no link followed), with exactly `mode`, holding `bytes`.
std::expected<void, std::error_code> write_new_private_file(const fs::path& path, std::string_view bytes,
                                                            unsigned mode);

std::expected<void, LaunchError> spawn_detached(const SpawnPlan& plan);
std::expected<void, LaunchError> run_in_terminal(const PlatformTools& tools, const TerminalPlan& plan);

// Mount flags in the macOS form; only the local and read-only bits are derived on Linux.
std::optional<std::uint32_t> mount_flags(std::string_view path);

// Shortcut names from the output of "shortcuts list": trimmed, blank lines skipped, the first 300.
std::vector<std::string> parse_shortcut_list(std::string_view output);

// Application bundles from Spotlight's output that lie outside the system and the default roots of `home` and
// are not nested in another bundle; the first 500.
std::vector<fs::path> filter_spotlight_paths(std::string_view output, const fs::path& home);

}  // namespace quorvel_mac_sys
