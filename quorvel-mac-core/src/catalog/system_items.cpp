/*
 * Reads a JSON catalogue of system items and decides which of them are enabled. load_catalog
 * fetches the file and checks its encoding, then parse_catalog builds the items through item_of
 * and action_of. The small readers throw Damaged at the first fault they meet and parse_catalog
 * turns it into an error result, so one bad item refuses the whole list.
 */
#include "quorvel_mac_core/system_items.hpp"

#include <algorithm>

#include <quorvel_core/strict_json.hpp>
#include <quorvel_core/utf8.hpp>

#include "engine/file_read.hpp"
#include "system_items_texts.hpp"

namespace quorvel_mac_core::system_items {
namespace {

using Json = nlohmann::json;

// Any fault of the document: one answer, whatever the fault was.
struct Damaged {};

const Json& member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw Damaged{};
  return *it;
}

std::string text_of(const Json& value) {
  if (!value.is_string()) throw Damaged{};
  return value.get<std::string>();
}

std::vector<std::string> texts_of(const Json& value) {
  if (!value.is_array()) throw Damaged{};
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& element : value) out.push_back(text_of(element));
  return out;
}

SystemAction action_of(const Json& value) {
  if (!value.is_object()) throw Damaged{};
  const std::string type = text_of(member(value, "type"));
  // Required whatever the type is, but its shape depends on it: a string for open_url and
  // internal, an object with program and args for spawn.
  const Json& content = member(value, "value");
  if (type == "open_url") return OpenUrlAction{text_of(content)};
  if (type == "internal") return InternalAction{text_of(content)};
  if (type == "spawn") {
    if (!content.is_object()) throw Damaged{};
    return SpawnAction{text_of(member(content, "program")), texts_of(member(content, "args"))};
  }
  // An unknown type is a fault too, so a new kind of action needs a branch here before the file
  // may use it.
  throw Damaged{};
}

SystemItem item_of(const Json& value) {
  if (!value.is_object()) throw Damaged{};
  SystemItem item;
  item.id = text_of(member(value, "id"));
  item.title = text_of(member(value, "title"));
  // The one optional field: missing or null leaves it unset, while any other value that is not a
  // string still damages the document.
  if (auto it = value.find("subtitle"); it != value.end() && !it->is_null()) item.subtitle = text_of(*it);
  item.keywords = texts_of(member(value, "keywords"));
  item.action = action_of(member(value, "action"));
  const Json& dangerous = member(value, "dangerous");
  if (!dangerous.is_boolean()) throw Damaged{};
  item.dangerous = dangerous.get<bool>();
  return item;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

Result<std::vector<SystemItem>> parse_catalog(std::string_view text) {
  auto damaged = [] { return fail(ErrorCode::internal, std::string(texts::kCatalogDamaged)); };
  auto document = quorvel_core::parse_json_strict(text);
  if (!document || !document->is_object()) return damaged();
  try {
    const Json& items = member(*document, "items");
    if (!items.is_array()) return damaged();
    std::vector<SystemItem> out;
    out.reserve(items.size());
    for (const Json& value : items) out.push_back(item_of(value));
    return out;
  } catch (const Damaged&) {
    return damaged();
  }
}

Result<std::vector<SystemItem>> load_catalog(const std::filesystem::path& resources_dir) {
  std::string text;
  if (files::read_file(resources_dir / kCatalogFile, text) != files::ReadOutcome::ok) {
    return std::unexpected(CoreError::from_io());
  }
  // Bad encoding is reported like a failed read, whereas a malformed document gives the internal
  // error.
  if (!quorvel_core::utf8::is_valid(text)) return std::unexpected(CoreError::from_io());
  return parse_catalog(text);
}

bool is_enabled(const SystemItem& item, const std::vector<std::string>& disabled_ids,
                const std::vector<std::string>& opted_in_dangerous_ids) {
  // Disabling wins over opting in: a dangerous item whose id is in both lists stays off, and one
  // in neither list is off as well.
  if (contains(disabled_ids, item.id)) return false;
  if (item.dangerous) return contains(opted_in_dangerous_ids, item.id);
  return true;
}

}  // namespace quorvel_mac_core::system_items
