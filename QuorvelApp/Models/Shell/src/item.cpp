/*
 * Decodes search result items and maps item kinds to their text and back through one table.
 * decodeItems is the entry that reports bad input without throwing: it parses the whole list and
 * turns exceptions from parsing or Item::fromJson into a format error.
 */
#include "quorvel_app/shell/item.hpp"

#include <array>
#include <utility>

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app {
namespace {

// Both lookups scan this table, so a kind missing here fails to decode and has empty text.
constexpr std::array<std::pair<ItemKind, std::string_view>, 6> kKinds{{
    {ItemKind::command, "command"},
    {ItemKind::app, "app"},
    {ItemKind::system, "system"},
    {ItemKind::shortcut, "shortcut"},
    {ItemKind::create, "create"},
    {ItemKind::path, "path"},
}};

}  // namespace

std::optional<ItemKind> itemKindFromRaw(std::string_view raw) {
  for (const auto& [kind, text] : kKinds) {
    if (text == raw) return kind;
  }
  return std::nullopt;
}

std::string_view rawValue(ItemKind kind) {
  for (const auto& [candidate, text] : kKinds) {
    if (candidate == kind) return text;
  }
  return {};
}

Item Item::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "item");
  Item item;
  item.key = requireString(obj, "key");
  auto kind = itemKindFromRaw(requireString(obj, "kind"));
  // A kind outside the table fails the item rather than falling back to a default.
  if (!kind) throw DecodeFailure("kind: unknown value");
  item.kind = *kind;
  item.title = requireString(obj, "title");
  item.subtitle = requireString(obj, "subtitle");
  item.alias = optionalString(obj, "alias");
  item.iconPath = optionalString(obj, "icon_path");
  item.commandType = optionalString(obj, "command_type");
  item.acceptsArgs = requireBool(obj, "accepts_args");
  // Absent or null means not dangerous.
  item.dangerous = optionalBool(obj, "dangerous").value_or(false);
  item.score = requireInt(obj, "score");
  return item;
}

EngineResult<std::vector<Item>> decodeItems(std::string_view text) {
  try {
    auto parsed = nlohmann::json::parse(text);
    if (!parsed.is_array()) return std::unexpected(EngineError::badFormat("search answer is not a list"));
    std::vector<Item> items;
    items.reserve(parsed.size());
    // One bad element throws out of the loop, so the caller gets either the full list or an error,
    // never a part.
    for (const auto& element : parsed) items.push_back(Item::fromJson(element));
    return items;
  } catch (const std::exception& failure) {
    return std::unexpected(EngineError::badFormat(failure.what()));
  }
}

}  // namespace quorvel_app
