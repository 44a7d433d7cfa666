// What the engine needs of the unified search, the built-in system items, path queries and launch plans. The engine
// keeps the state (catalogue, usage, settings) and hands copies of it to a builder; the built index is immutable and
// shared by every search that took it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <quorvel_core/search_index.hpp>
#include <quorvel_mac_sys/launch_plan.hpp>

#include "quorvel_mac_core/catalog.hpp"
#include "quorvel_mac_core/command_type.hpp"
#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/items.hpp"
#include "quorvel_mac_core/macdb.hpp"

namespace quorvel_mac_core::engine {

// Copies of everything an index is built from, taken under the engine's locks.
struct IndexInputs {
  std::vector<command_type::CommandDto> commands;
  // For services that take records: the library's records and the bindings by command id, instead of `commands`.
  std::vector<quorvel_core::RecordPtr> command_records;
  std::map<std::int64_t, command_type::Binding> bindings;
  std::vector<catalog::AppEntry> apps;
  std::vector<std::string> shortcuts;
  std::map<std::string, macdb::ItemUsage> usage;
  std::set<std::string> hidden;
  std::vector<std::string> disabled_system_items;
  std::vector<std::string> enabled_dangerous_system_items;
};

// What the command drafts need of one built-in system item.
struct SystemItemView {
  enum class Action { open_url, spawn, internal };
  std::string id;
  std::string title;
  bool dangerous = false;
  Action action = Action::internal;
  std::string url;                // open_url; for internal, the name of the window to open
  std::string program;            // spawn
  std::vector<std::string> args;  // spawn
};

class SearchIndex {
 public:
  virtual ~SearchIndex() = default;
  virtual std::vector<items::Item> search(std::string_view query, std::uint32_t limit,
                                          const std::optional<std::string>& habit_key) const = 0;
  virtual std::optional<items::Item> item(std::string_view key) const = 0;
  // The system item of a whole "sys:" key.
  virtual std::optional<SystemItemView> system_item(std::string_view key) const = 0;
};

class SearchServices {
 public:
  virtual ~SearchServices() = default;
  // Reads the built-in system items from the resource folder, once at open.
  virtual Result<void> load_system_items(const std::filesystem::path& resources_dir) = 0;
  // Every built-in system item as loaded, in catalogue order.
  virtual std::vector<SystemItemView> system_items() const = 0;
  virtual std::shared_ptr<const SearchIndex> build(IndexInputs inputs) const = 0;
  // True when `build` takes the library's records instead of commands in their transfer form.
  virtual bool takes_records() const { return false; }
  // The last index built with other usage, when that is cheaper than a build; null when the services cannot.
  virtual std::shared_ptr<const SearchIndex> with_usage(std::map<std::string, macdb::ItemUsage> usage) const {
    (void)usage;
    return nullptr;
  }
  // The one path item of a path-like query, or nothing when the query is not one.
  virtual std::optional<items::Item> path_item(std::string_view query, const std::filesystem::path& home) const = 0;

  using AppResolver = std::function<std::optional<std::string>(const std::string& bundle_id)>;
  virtual Result<quorvel_mac_sys::LaunchPlan> plan_for_command(const command_type::CommandDto& command,
                                                               const std::vector<std::string>& args,
                                                               const AppResolver& resolver) const = 0;
  virtual Result<quorvel_mac_sys::LaunchPlan> plan_for_shortcut(const std::string& name,
                                                                const std::string& input) const = 0;
  // Removes a shortcut's input file a while after the plan ran; nothing for other plans.
  virtual void schedule_input_cleanup(const quorvel_mac_sys::LaunchPlan& plan) const = 0;
};

}  // namespace quorvel_mac_core::engine
