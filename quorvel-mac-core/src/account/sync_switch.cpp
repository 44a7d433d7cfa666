/*
 * Switches syncing on and off for this Mac. A new or taken-over device goes through enable_device,
 * which stores the ids the cloud returns; a device already recorded goes through reenable, which
 * just sets the switch again. Both end in start_sync. The public calls pass their outcome to
 * changed, which turns a success into an event and a fresh account state.
 */
#include "account/account.hpp"
#include "account/account_texts.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::account {

using nlohmann::json;

namespace {

// A failed outcome is returned as it is and sends no event. The state is read after the event, so
// it shows what the step has stored.
Result<AccountState> changed(engine::Engine& engine, const Result<void>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  engine.emit(events::AccountChanged{});
  return state(engine);
}

std::optional<std::string> text_member(const json& value, const char* key) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// args is taken by value because the install id is added to it. device_name and email are what
// gets stored locally; the cloud sees the name just as far as the caller put it into args.
Result<void> enable_device(engine::Engine& engine, std::string_view op, json args, const std::string& device_name,
                           const std::string& email) {
  auto id = install_id(engine);
  if (!id) return std::unexpected(id.error());
  args["installId"] = *id;
  auto answer = call(engine, op, args);
  if (!answer) return std::unexpected(answer.error());
  const auto device_id = text_member(*answer, "deviceId");
  const auto space_id = text_member(*answer, "spaceId");
  // Both ids must be present before anything is stored, so an incomplete answer can't leave the
  // switch on without a device.
  if (!device_id || !space_id) return std::unexpected(CoreError::cloud("protocol", std::string(texts::no_device_info)));
  // One batch writes the ids and the switch together. The last sync time and error are reset
  // because they belong to whatever was recorded before.
  auto written = engine.kv_set({{"device_id", *device_id},
                                {"device_space_id", *space_id},
                                {"device_name", device_name},
                                {"platform", "macos"},
                                {"account_email", email},
                                {"last_sync_ms", std::nullopt},
                                {"last_error", std::nullopt},
                                {"sync_enabled", "1"}});
  if (!written) return std::unexpected(written.error());
  return start_sync(engine);
}

Result<void> start_sync(engine::Engine& engine) {
  // Starting needs shared ownership of the engine. lock() gives null once its last owner is gone,
  // and that is answered like a shutdown.
  auto strong = engine.weak_from_this().lock();
  if (!strong || engine.sync_host().shutting_down()) return fail(ErrorCode::internal, std::string(texts::exiting));
  return engine.sync_host().start_now(strong);
}

Result<void> reenable(engine::Engine& engine) {
  // What counts here is that an install id can be had; its value isn't used.
  if (auto id = install_id(engine); !id) return std::unexpected(id.error());
  auto space = engine.kv_get("device_space_id");
  if (!space) return std::unexpected(space.error());
  if (!*space) return std::unexpected(CoreError::cloud("local", std::string(texts::no_device_recorded)));
  if (auto written = engine.kv_set({{"sync_enabled", "1"}, {"last_error", std::nullopt}}); !written) {
    return std::unexpected(written.error());
  }
  return start_sync(engine);
}

Result<AccountState> start_fresh(engine::Engine& engine, std::string_view name) {
  auto device = device_name(name);
  if (!device) return std::unexpected(device.error());
  auto answer = call(engine, "status", json::object());
  if (!answer) return std::unexpected(answer.error());
  auto status = typed<quorvel_sync::ipc::StatusResult>(*answer);
  if (!status) return std::unexpected(status.error());
  // A device that is already registered is switched on again instead of registered twice. The name
  // is checked above but not applied in this case.
  if (status->device_id) return changed(engine, reenable(engine));
  auto email = logged_in_email(engine);
  if (!email) return std::unexpected(email.error());
  return changed(engine, enable_device(engine, "device.register", json{{"name", *device}}, *device, *email));
}

Result<AccountState> setup_finish(engine::Engine& engine, std::string_view name) {
  if (!engine.sync_host().recovery_confirmed()) {
    return fail(ErrorCode::invalid_argument, std::string(texts::not_confirmed));
  }
  auto device = device_name(name);
  if (!device) return std::unexpected(device.error());
  auto email = logged_in_email(engine);
  if (!email) return std::unexpected(email.error());
  auto enabled = enable_device(engine, "device.register", json{{"name", *device}}, *device, *email);
  if (!enabled) return std::unexpected(enabled.error());
  // Forgotten after enable_device has succeeded, so a failed registration returns earlier and
  // leaves the confirmation in place for another try.
  engine.sync_host().forget_account();
  return changed(engine, enabled);
}

Result<AccountState> enable_sync(engine::Engine& engine) { return changed(engine, reenable(engine)); }

Result<AccountState> disable_sync(engine::Engine& engine) {
  engine.sync_host().stop_runner();
  // The device ids stay stored, which is what lets reenable find device_space_id later.
  return changed(engine, engine.kv_set({{"sync_enabled", std::nullopt}, {"last_error", std::nullopt}}));
}

}  // namespace quorvel_mac_core::account
