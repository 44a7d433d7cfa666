/*
 * Maps a method name to its handler and holds the helpers that handlers share: getting the
 * library, turning service errors into core errors, and shaping common JSON. dispatch compares
 * full names first, then hands whole groups to other dispatchers by prefix, and answers
 * unsupported when nothing fits. dispatch_text is a separate way in for the one method that can
 * answer as ready-made text.
 */
#include "quorvel_mac_core/api.hpp"

#include <array>

#include "engine/hotkey.hpp"
#include "engine/update.hpp"
#include "import/alfred.hpp"
#include "import/alfred_api.hpp"
#include "import/recovery_api.hpp"
#include "import/review_api.hpp"
#include "operations/api_texts.hpp"

namespace quorvel_mac_core::api {
namespace {

using engine::Engine;

CoreError unsupported() { return CoreError::make(ErrorCode::unsupported, std::string(texts::kUnsupported)); }

Result<Json> settings_get(Engine& engine) { return engine.settings().to_json(); }

Result<Json> hotkey_conflicts(Engine& engine, const Json& params) {
  auto hotkey = param<settings::HotkeySpec>(params, "hotkey");
  if (!hotkey) return std::unexpected(hotkey.error());
  Json list = Json::array();
  for (const auto& conflict :
       hotkey::known_conflicts(*hotkey, engine.home(), alfred::read_hotkey(engine.alfred_dir()))) {
    list.push_back(conflict.to_json());
  }
  return Json{{"conflicts", std::move(list)}};
}

Result<Json> shortcuts_refresh(Engine& engine) { return Json{{"count", engine.refresh_shortcuts()}}; }

// These four callbacks are the link between the update check and the engine: whether sync is
// available, a stateless call through its host, the current time, and where the time of the last
// check is kept.
Result<Json> update_check(Engine& engine, const Json& params) {
  update::UpdateEnv env{
      [&] { return engine.sync_host().available(); },
      [&](const std::string& op, const Json& args) { return engine.sync_host().call_stateless(engine, op, args); },
      [] { return now_ms(); },
      [&](std::int64_t ms) { engine.persist_last_check_ms(ms); },
  };
  return update::check(env, params);
}

}  // namespace

// Turns an absent library into a database error, so handlers can pass the error on and need no
// case of their own. Handlers that can answer without a library ask the engine directly.
Result<quorvel_runtime::Service> service(Engine& engine) {
  auto library = engine.service();
  if (!library) return fail(ErrorCode::database, std::string(texts::kNoLibrary));
  return std::move(*library);
}

// The service's failures are told apart by phrases in their message, so rewording one of them
// there without changing this list turns a conflict into a plain database error. A message
// containing “别名已存在” becomes conflict and one containing “队列忙” becomes busy; conflict is tested
// first. The message itself is passed on whole.
CoreError classify_service_message(const std::string& message) {
  constexpr std::array<std::string_view, 6> kConflicts = {"别名已存在",     "已被命令占用", "刚刚被修改过",
                                                          "已被修改或删除", "已修改或删除", "已修改或禁用"};
  for (auto marker : kConflicts) {
    if (message.find(marker) != std::string::npos) return CoreError::make(ErrorCode::conflict, message);
  }
  if (message.find("队列忙") != std::string::npos) return CoreError::make(ErrorCode::busy, message);
  return CoreError::make(ErrorCode::database, message);
}

CoreError service_error(const quorvel_runtime::ServiceError& error) {
  using Kind = quorvel_runtime::ServiceError::Kind;
  // Kinds with a clear meaning map straight to a code, and a full queue and a timeout both read as
  // busy. Only `failed` says too little, so it leaves the switch and is judged by its message.
  switch (error.kind) {
    case Kind::invalid_input: return CoreError::make(ErrorCode::invalid_argument, error.message);
    case Kind::queue_busy:
    case Kind::timed_out: return CoreError::make(ErrorCode::busy, error.message);
    case Kind::failed: break;
  }
  return classify_service_message(error.message);
}

// An absent text becomes null rather than a dropped key, so "backup_warning" is present in each
// answer built with it.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json batch_result(const quorvel_runtime::BatchOutcome& outcome) {
  return Json{{"backup_warning", optional_text(outcome.backup_warning)}, {"count", outcome.count}};
}

// The two layers mean different things: an empty optional says the method has no text form and
// belongs to dispatch, while a Result inside is the final answer, error included.
std::optional<Result<std::string>> dispatch_text(Engine& engine, std::string_view method, const Json& params) {
  if (method == "commands.list") return commands_list_text(engine, params);
  return std::nullopt;
}

// Names are compared byte for byte, so “Launch” is not “launch”.
Result<Json> dispatch(Engine& engine, std::string_view method, const Json& params) {
  if (method == "launch") return launch(engine, params);
  if (method == "reveal") return reveal(engine, params);
  if (method == "item.copy_text") return item_copy_text(engine, params);
  if (method == "item.open_in_terminal") return item_open_in_terminal(engine, params);
  if (method == "system.items") return system_items(engine);
  if (method == "data.export") return data_export(engine);
  if (method == "log.write") return log_write(engine, params);
  if (method == "items.hide") return items_hide(engine, params);
  if (method == "items.unhide") return items_unhide(engine, params);
  if (method == "items.hidden") return items_hidden(engine);
  if (method == "engine.info") return engine_info(engine);
  if (method == "data.backup_mac") return data_backup_mac(engine);
  if (method == "settings.get") return settings_get(engine);
  if (method == "settings.set") return settings_set(engine, params);
  if (method == "commands.get") return commands_get(engine, params);
  // The same listing as in dispatch_text, here as a parsed tree for callers that need a Json
  // value.
  if (method == "commands.list") return commands_list(engine, params);
  if (method == "commands.save") return commands_save(engine, params);
  if (method == "commands.delete") return commands_delete(engine, params);
  if (method == "commands.delete_many") return commands_delete_many(engine, params);
  if (method == "commands.set_enabled") return commands_set_enabled(engine, params);
  if (method == "commands.set_category") return commands_set_category(engine, params);
  if (method == "commands.categories") return commands_categories(engine);
  if (method == "commands.draft_for_item") return commands_draft_for_item(engine, params);
  if (method == "habits.clear") return habits_clear(engine);
  if (method == "catalog.status") return catalog_status(engine);
  if (method == "catalog.rescan") return catalog_rescan(engine);
  if (method == "catalog.diagnose") return catalog_diagnose(engine, params);
  if (method == "hotkey.conflicts") return hotkey_conflicts(engine, params);
  if (method == "shortcuts.refresh") return shortcuts_refresh(engine);
  if (method == "update.check") return update_check(engine, params);
  // The groups receive the full name, prefix included, and decide for themselves about names they
  // do not know; the unsupported answer below covers only what no group claims.
  if (method.starts_with("account.") || method.starts_with("sync.")) return account_dispatch(engine, method, params);
  if (method.starts_with("alfred.")) return alfred_api::dispatch(engine, method, params);
  if (method.starts_with("review.")) return review_api::dispatch(engine, method, params);
  if (method.starts_with("recovery.")) return recovery_api::dispatch(engine, method, params);
  return std::unexpected(unsupported());
}

}  // namespace quorvel_mac_core::api
