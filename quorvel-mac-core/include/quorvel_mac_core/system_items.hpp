// The built-in system items: settings panes, system actions and the app's own windows, read from the bundle
// resource system-items.json once when the engine opens.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::system_items {

inline constexpr std::string_view kCatalogFile = "system-items.json";

struct OpenUrlAction {
  std::string url;
  friend bool operator==(const OpenUrlAction&, const OpenUrlAction&) = default;
};

struct SpawnAction {
  std::string program;
  std::vector<std::string> args;  // an argument beginning "~/" is taken relative to the home folder at launch
  friend bool operator==(const SpawnAction&, const SpawnAction&) = default;
};

// One of the app's own windows ("settings", "manager", "new_command"); nothing is started.
struct InternalAction {
  std::string window;
  friend bool operator==(const InternalAction&, const InternalAction&) = default;
};

using SystemAction = std::variant<OpenUrlAction, SpawnAction, InternalAction>;

struct SystemItem {
  std::string id;
  std::string title;
  std::optional<std::string> subtitle;
  std::vector<std::string> keywords;
  SystemAction action;
  bool dangerous = false;
  friend bool operator==(const SystemItem&, const SystemItem&) = default;
};

// The catalogue document's items in file order; the whole text must be valid or nothing is used.
Result<std::vector<SystemItem>> parse_catalog(std::string_view text);

// Reads system-items.json from the resources folder.
Result<std::vector<SystemItem>> load_catalog(const std::filesystem::path& resources_dir);

// Whether search may find the item: a disabled id never does; a dangerous item only once opted in.
bool is_enabled(const SystemItem& item, const std::vector<std::string>& disabled_ids,
                const std::vector<std::string>& opted_in_dangerous_ids);

}  // namespace quorvel_mac_core::system_items
