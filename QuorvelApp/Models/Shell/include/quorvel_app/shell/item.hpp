#pragma once
// One search result as the engine returns it and the launcher shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/engine_error.hpp"

namespace quorvel_app {

enum class ItemKind { command, app, system, shortcut, create, path };

std::optional<ItemKind> itemKindFromRaw(std::string_view raw);
std::string_view rawValue(ItemKind kind);

struct Item {
  std::string key;
  ItemKind kind = ItemKind::command;
  std::string title;
  std::string subtitle;
  std::optional<std::string> alias;
  std::optional<std::string> iconPath;
  std::optional<std::string> commandType;  // a plain string, not an enumeration
  bool acceptsArgs = false;
  bool dangerous = false;  // absent or null reads as false
  std::int64_t score = 0;

  static Item fromJson(const nlohmann::json& value);
  friend bool operator==(const Item&, const Item&) = default;
};

// Decodes the JSON array of `qv_search`; one bad item fails the whole list.
EngineResult<std::vector<Item>> decodeItems(std::string_view text);

}  // namespace quorvel_app
