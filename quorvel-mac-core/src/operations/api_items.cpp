/*
 * Hides and unhides app and system entries, lists the hidden ones and clears stored habits, all
 * through the engine's macdb. Calls that take a key read it first, then run a lambda on the
 * database through with_macdb and hand a database error back to the caller. Hiding and unhiding
 * rebuild the index only after the write has succeeded, so the rebuild sees the new hidden state.
 */
#include "operations/api_ops_texts.hpp"
#include "quorvel_mac_core/api.hpp"

namespace quorvel_mac_core::api {

using engine::Engine;

Result<Json> items_hide(Engine& engine, const Json& params) {
  auto key = param<std::string>(params, "key");
  if (!key) return std::unexpected(key.error());
  const std::string& k = *key;
  if (k.starts_with("cmd:")) return std::unexpected(invalid(std::string(texts::kHideCommand)));
  // Doubles as the existence check: a key that yields no title ends in gone() and nothing is
  // written for it.
  std::optional<std::string> title;
  if (k.starts_with("app:")) {
    if (auto entry = engine.app(k)) title = entry->title;
  } else if (k.starts_with("sys:")) {
    if (auto item = engine.item(k)) {
      title = item->title;
    } else if (auto hidden = engine.with_macdb([](macdb::MacDb& db) { return db.hidden(); })) {
      // Already hidden items are not in the index; their stored title is kept.
      for (const auto& entry : *hidden) {
        if (entry.item_key == k) title = entry.title;
      }
    }
  } else {
    return std::unexpected(invalid(std::string(texts::kHideKinds)));
  }
  if (!title) return std::unexpected(gone());
  auto stored = engine.with_macdb(
      [&](macdb::MacDb& db) { return db.set_hidden(k, *title, true, static_cast<std::uint64_t>(now_ms())); });
  if (!stored) return std::unexpected(stored.error());
  engine.rebuild_index();
  return Json::object();
}

Result<Json> items_unhide(Engine& engine, const Json& params) {
  auto key = param<std::string>(params, "key");
  if (!key) return std::unexpected(key.error());
  // Unlike hiding, this checks neither prefix nor existence, so a key whose app has since gone
  // still reaches the database. The title is passed empty.
  auto removed = engine.with_macdb(
      [&](macdb::MacDb& db) { return db.set_hidden(*key, "", false, static_cast<std::uint64_t>(now_ms())); });
  if (!removed) return std::unexpected(removed.error());
  engine.rebuild_index();
  return Json::object();
}

Result<Json> items_hidden(Engine& engine) {
  auto hidden = engine.with_macdb([](macdb::MacDb& db) { return db.hidden(); });
  if (!hidden) return std::unexpected(hidden.error());
  Json list = Json::array();
  for (const auto& entry : *hidden) list.push_back(Json{{"key", entry.item_key}, {"title", entry.title}});
  return Json{{"items", std::move(list)}};
}

Result<Json> habits_clear(Engine& engine) {
  // The backup comes first, so a failed one returns before any habit is deleted.
  if (!engine.backup_macdb()) return fail(ErrorCode::io, std::string(texts::kHabitsBackup));
  auto removed = engine.with_macdb([](macdb::MacDb& db) { return db.clear_habits(); });
  if (!removed) return std::unexpected(removed.error());
  engine.log().info("habits cleared: " + std::to_string(*removed));
  return Json{{"removed", *removed}};
}

}  // namespace quorvel_mac_core::api
