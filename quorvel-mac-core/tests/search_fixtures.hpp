// Small builders for the sources of a unified index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_mac_core/search.hpp"

namespace quorvel_mac_core::testing {

// Match tiers of the command search index, as it scores them.
inline constexpr std::int32_t kAliasExact = 1000;
inline constexpr std::int32_t kAliasCompactEqual = 900;
// A query that begins a name scores this: "term" against "Terminal" gives 800, while against "Open
// term" it gives only kAliasContains, 600.
inline constexpr std::int32_t kAliasPrefix = 800;
inline constexpr std::int32_t kTitlePrefix = 700;
inline constexpr std::int32_t kAliasContains = 600;

// The action kind follows from the type: program, terminal and shortcut run something, and the
// other types open their target. The command stays as create leaves it otherwise, so a test that
// needs a disabled one or extra aliases changes the result.
inline command_type::CommandDto make_command(std::int64_t id, const std::string& alias, const std::string& title,
                                             command_type::CommandType type, const std::string& target,
                                             std::vector<std::string> args = {},
                                             std::optional<command_type::Binding> binding = std::nullopt) {
  using command_type::CommandType;
  quorvel_core::Command command = quorvel_core::Command::create(alias, title, target);
  command.id = id;
  const bool runs = type == CommandType::program || type == CommandType::terminal || type == CommandType::shortcut;
  command.kind = runs ? quorvel_core::ActionKind::program : quorvel_core::ActionKind::open;
  command.args = std::move(args);
  return command_type::CommandDto{std::move(command), std::move(binding), type};
}

// An empty bundle id makes the key fall back to the path: stem "Loose" gives
// "app:path:/Applications/Loose.app".
inline catalog::AppEntry make_app(const std::string& bundle_id, const std::string& stem, const std::string& title,
                                  std::vector<std::string> names = {}) {
  catalog::AppEntry entry;
  entry.bundle_id = bundle_id;
  entry.path = "/Applications/" + stem + ".app";
  entry.key = bundle_id.empty() ? "app:path:" + entry.path.string() : "app:" + bundle_id;
  entry.file_stem = stem;
  entry.title = title;
  // Names that are passed replace the title rather than add to it, so a caller who wants the title
  // among them must list it.
  entry.names = names.empty() ? std::vector<std::string>{title} : std::move(names);
  return entry;
}

// The id is given without the "sys:" that item keys carry in search results.
inline system_items::SystemItem make_system_item(const std::string& id, const std::string& title,
                                                 bool dangerous = false) {
  system_items::SystemItem item;
  item.id = id;
  item.title = title;
  item.action = system_items::OpenUrlAction{"x-apple.systempreferences:" + id};
  item.dangerous = dangerous;
  return item;
}

// Keeps the order of the results, so comparing the keys also checks the ranking.
inline std::vector<std::string> keys_of(const std::vector<items::Item>& found) {
  std::vector<std::string> out;
  for (const auto& item : found) out.push_back(item.key);
  return out;
}

inline std::vector<std::int32_t> scores_of(const std::vector<items::Item>& found) {
  std::vector<std::int32_t> out;
  for (const auto& item : found) out.push_back(item.score);
  return out;
}

}  // namespace quorvel_mac_core::testing
