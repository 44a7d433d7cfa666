/*
 * Builds the item that offers to create a command and turns items into JSON. A list is written as
 * text straight into one shared buffer, each item appending its own object, while a separate path
 * builds a JSON value for a single item. Both paths spell out the same members by hand, so a
 * member added to one must be added to the other.
 */
#include "quorvel_mac_core/items.hpp"

#include <quorvel_core/normalize.hpp>

#include "operations/items_texts.hpp"
#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core::items {

std::string_view item_kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::command: return "command";
    case ItemKind::app: return "app";
    case ItemKind::system: return "system";
    case ItemKind::shortcut: return "shortcut";
    case ItemKind::create: return "create";
    case ItemKind::path: return "path";
  }
  // Reached only when the value matches no enumerator. The switch has no default, so compilers can
  // warn about a kind left out.
  return "command";
}

Item Item::create(std::string_view query) {
  Item item;
  item.key = std::string(kCreateKey);
  item.kind = ItemKind::create;
  // Trimming keeps outer blanks out of the quotation marks; a blank query leaves them empty.
  item.title = texts::create_title(quorvel_core::trim_white_space(query));
  item.subtitle = std::string(texts::kCreateSubtitle);
  return item;
}

// Appends without clearing `out`, which lets items_json reuse one buffer for the whole array.
void Item::append_json(std::string& out) const {
  using namespace json_out;
  // The member names are written as they are: none needs escaping.
  out += "{\"key\":";
  append_string(out, key);
  out += ",\"kind\":";
  append_string(out, item_kind_name(kind));
  out += ",\"title\":";
  append_string(out, title);
  out += ",\"subtitle\":";
  append_string(out, subtitle);
  out += ",\"alias\":";
  append_optional_string(out, alias);
  out += ",\"icon_path\":";
  append_optional_string(out, icon_path);
  out += ",\"command_type\":";
  append_optional_string(out, command_type);
  out += ",\"accepts_args\":";
  append_bool(out, accepts_args);
  out += ",\"dangerous\":";
  append_bool(out, dangerous);
  out += ",\"score\":";
  append_int(out, score);
  out.push_back('}');
}

nlohmann::json Item::to_json() const {
  // An absent value becomes null, while an empty string stays a string.
  auto optional = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  return nlohmann::json{{"key", key},
                        {"kind", std::string(item_kind_name(kind))},
                        {"title", title},
                        {"subtitle", subtitle},
                        {"alias", optional(alias)},
                        {"icon_path", optional(icon_path)},
                        {"command_type", optional(command_type)},
                        {"accepts_args", accepts_args},
                        {"dangerous", dangerous},
                        {"score", score}};
}

std::string items_json(const std::vector<Item>& items) {
  std::string out;
  // About what an item takes, so that a full reply grows its buffer rarely.
  out.reserve(2 + items.size() * 256);
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma precedes every item but the first, so an empty list gives [].
    if (i) out.push_back(',');
    items[i].append_json(out);
  }
  out.push_back(']');
  return out;
}

}  // namespace quorvel_mac_core::items
