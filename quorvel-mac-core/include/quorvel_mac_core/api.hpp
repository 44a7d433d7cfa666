// The engine's operations by name, and the helpers every handler shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <quorvel_runtime/service.hpp>

#include "quorvel_mac_core/api_params.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::api {

// Routes one operation; answers its JSON result or its error.
Result<Json> dispatch(engine::Engine& engine, std::string_view method, const Json& params);

// The same for the operations whose answer is written as JSON text directly, because a value tree of it would
// cost more than the operation itself (a list of the whole library); nothing for every other operation.
std::optional<Result<std::string>> dispatch_text(engine::Engine& engine, std::string_view method, const Json& params);

// A library service handle, or database "命令库无法打开，请在恢复窗口中选择备份恢复".
Result<quorvel_runtime::Service> service(engine::Engine& engine);

// The error of a library service refusal or failure: checks made before queueing are invalid_argument, a full
// queue or a time-out busy, and a writer failure is classified by its wording.
CoreError service_error(const quorvel_runtime::ServiceError& error);
// By wording: conflict, busy or database; the sentence is kept.
CoreError classify_service_message(const std::string& message);

template <class T>
Result<T> wait(const quorvel_runtime::Service& library, quorvel_runtime::Submission<T> submission) {
  auto outcome = library.wait(std::move(submission));
  if (!outcome) return std::unexpected(service_error(outcome.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*outcome);
  }
}

Json batch_result(const quorvel_runtime::BatchOutcome& outcome);
Json optional_text(const std::optional<std::string>& text);

// Handlers, one per operation.
Result<Json> settings_set(engine::Engine& engine, const Json& params);
Result<Json> log_write(engine::Engine& engine, const Json& params);
Result<Json> commands_get(engine::Engine& engine, const Json& params);
Result<Json> commands_list(engine::Engine& engine, const Json& params);
Result<std::string> commands_list_text(engine::Engine& engine, const Json& params);
Result<Json> commands_save(engine::Engine& engine, const Json& params);
Result<Json> commands_delete(engine::Engine& engine, const Json& params);
Result<Json> commands_delete_many(engine::Engine& engine, const Json& params);
Result<Json> commands_set_enabled(engine::Engine& engine, const Json& params);
Result<Json> commands_set_category(engine::Engine& engine, const Json& params);
Result<Json> commands_categories(engine::Engine& engine);
Result<Json> commands_draft_for_item(engine::Engine& engine, const Json& params);
Result<Json> items_hide(engine::Engine& engine, const Json& params);
Result<Json> items_unhide(engine::Engine& engine, const Json& params);
Result<Json> items_hidden(engine::Engine& engine);
Result<Json> habits_clear(engine::Engine& engine);
Result<Json> data_backup_mac(engine::Engine& engine);
Result<Json> engine_info(engine::Engine& engine);
Result<Json> catalog_diagnose(engine::Engine& engine, const Json& params);
Result<Json> data_export(engine::Engine& engine);
Result<Json> system_items(engine::Engine& engine);
Result<Json> launch(engine::Engine& engine, const Json& params);
Result<Json> reveal(engine::Engine& engine, const Json& params);
Result<Json> item_copy_text(engine::Engine& engine, const Json& params);
Result<Json> item_open_in_terminal(engine::Engine& engine, const Json& params);
Result<Json> catalog_status(engine::Engine& engine);
Result<Json> catalog_rescan(engine::Engine& engine);
Result<Json> account_dispatch(engine::Engine& engine, std::string_view method, const Json& params);

}  // namespace quorvel_mac_core::api
