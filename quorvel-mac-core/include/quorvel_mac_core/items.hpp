// One search result as the engine returns it and the launcher shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_mac_core::items {

// Declared order matters only for documentation; the JSON form is the lower-case name.
enum class ItemKind { command, app, system, shortcut, create, path };

std::string_view item_kind_name(ItemKind kind);

struct Item {
  std::string key;
  ItemKind kind = ItemKind::command;
  std::string title;
  std::string subtitle;
  std::optional<std::string> alias;
  std::optional<std::string> icon_path;
  std::optional<std::string> command_type;
  bool accepts_args = false;
  bool dangerous = false;
  std::int32_t score = 0;

  // The offer to create a command when a search finds nothing.
  static Item create(std::string_view query);

  // Compact JSON with the members in declared order; absent optionals as null.
  void append_json(std::string& out) const;
  // The same members as a value tree (keys sorted), for replies of qv_call.
  nlohmann::json to_json() const;

  friend bool operator==(const Item&, const Item&) = default;
};

inline constexpr std::string_view kCreateKey = "create";

// A compact JSON array of items in the given order, written straight from the values.
std::string items_json(const std::vector<Item>& items);

}  // namespace quorvel_mac_core::items
