// Turns an item into the plan of what running it means; the platform carries plans out, or the engine records
// them when it must not open anything.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <quorvel_mac_sys/launch_plan.hpp>

#include "quorvel_mac_core/catalog.hpp"
#include "quorvel_mac_core/command_type.hpp"
#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/system_items.hpp"

namespace quorvel_mac_core::launch {

using quorvel_mac_sys::LaunchPlan;

inline constexpr std::string_view kShortcutsTool = "/usr/bin/shortcuts";
inline constexpr std::string_view kDefaultTerminal = "com.apple.Terminal";
inline constexpr std::string_view kTerminalFallback = "/System/Applications/Utilities/Terminal.app";
inline constexpr std::string_view kShortcutInputPrefix = "quorvel-shortcut-input-";
inline constexpr std::chrono::seconds kInputCleanupDelay{60};
inline constexpr std::string_view kQueryPlaceholder = "{query}";

// Bundle identifier -> the application's current path.
using AppLookup = std::function<std::optional<std::string>(const std::string& bundle_id)>;

Result<LaunchPlan> plan_for_command(const command_type::CommandDto& command, const std::vector<std::string>& args,
                                    const AppLookup& lookup);
LaunchPlan plan_for_app(const catalog::AppEntry& entry);
// Nothing for an item that names one of the app's own windows.
std::optional<LaunchPlan> plan_for_system(const system_items::SystemItem& item, const std::filesystem::path& home);
Result<LaunchPlan> plan_for_shortcut(const std::string& name, const std::string& input);
// The Shortcuts tool with `args`; input that is not only white space goes through a new private file.
Result<LaunchPlan> run_shortcut_plan(std::vector<std::string> args, const std::string& input);

// Every "{query}" of the template replaced by the query, percent-encoded outside the RFC 3986 unreserved set.
std::string url_with_query(std::string_view url_template, std::string_view query);
// "~" and "~/…" under HOME; anything else, or HOME unset, unchanged.
std::filesystem::path expand_home(std::string_view text);
// The same under the given home folder; "~//x" is x under home, never the root's x.
std::filesystem::path expand_home(std::string_view text, const std::filesystem::path& home);

// What the user typed for a shortcut lives in files of a folder only this user can enter: under
// XDG_RUNTIME_DIR when set, else in the temporary folder, named for the user.
std::filesystem::path shortcut_input_folder();
// A new 0600 file in that folder (made 0700 when missing) holding `input`; nothing when it cannot be written.
std::optional<std::filesystem::path> write_shortcut_input(const std::string& input);
std::optional<std::filesystem::path> shortcut_input_of(const LaunchPlan& plan);
// Deletes the plan's shortcut input file `delay` later on a thread of its own; nothing for other plans.
void schedule_input_cleanup(const LaunchPlan& plan, std::chrono::milliseconds delay = kInputCleanupDelay);
// Deletes every input file still waiting for its delayed clean-up (at engine close).
void remove_pending_inputs();
// Deletes input files older than `age` that an earlier run left behind (at engine open).
void remove_stale_inputs(std::chrono::seconds age = kInputCleanupDelay);

// {"type", fields…}; key order is the value tree's (alphabetical).
nlohmann::json plan_json(const LaunchPlan& plan);
// One line of launch-plans.jsonl: {"key","plan"} and a line feed.
std::string plan_line(std::string_view key, const LaunchPlan& plan);

}  // namespace quorvel_mac_core::launch
