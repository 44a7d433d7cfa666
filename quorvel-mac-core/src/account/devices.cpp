/*
 * Lists, renames and removes the account's devices and deletes the cloud data of removed ones.
 * Each operation fetches the list from the helper anew, because it depends on facts held there,
 * such as which device is this computer. A change to this computer also reaches local state: a
 * rename updates the stored name, and a removal ends the local sign-in. Changes to other devices
 * go to the helper alone.
 */
#include <quorvel_sync_host/account_rules.hpp>
#include <quorvel_sync_host/runner.hpp>

#include "account/account.hpp"
#include "account/account_texts.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::account {

namespace rules = quorvel_sync_host::account;
using nlohmann::json;
using quorvel_sync::ipc::DeviceInfo;

// Returns the helper's list unfiltered. delete_device_data relies on removed devices still being
// in it.
Result<std::vector<DeviceInfo>> device_list(engine::Engine& engine) {
  auto answer = call(engine, "device.list", json::object());
  if (!answer) return std::unexpected(answer.error());
  auto list = typed<quorvel_sync::ipc::DeviceListResult>(*answer);
  if (!list) return std::unexpected(list.error());
  return std::move(list->devices);
}

namespace {

// An unknown id gives false, so it is treated as another device and the helper decides what to do
// with it.
bool is_current(const std::vector<DeviceInfo>& devices, const std::string& id) {
  return std::ranges::any_of(devices, [&](const DeviceInfo& d) { return d.id == id && d.current; });
}

// The time is passed in, so that all rows of one list are measured against the same moment. Values
// follow the member order of DeviceRow, where neighbouring strings could be swapped without a
// compile error.
DeviceRow row(const DeviceInfo& d, std::int64_t now) {
  const auto confirm = rules::remove_text(d.name, d.current);
  return {d.id,
          d.space_id,
          d.name,
          d.platform,
          rules::platform_text(d.platform),
          d.current,
          d.removed_at.has_value(),
          rules::last_sync_text(d.last_sync_at, now),
          rules::date_text(d.created_at),
          d.record_count,
          confirm.title,
          confirm.message};
}

}  // namespace

Result<DeviceList> devices_list(engine::Engine& engine, bool oldest_first) {
  auto devices = device_list(engine);
  if (!devices) return std::unexpected(devices.error());
  // A removed device stays listed while it has a space id, since its cloud data can still be
  // deleted; without one there is nothing left to act on.
  std::erase_if(*devices, [](const DeviceInfo& d) { return d.removed_at && !d.space_id; });
  rules::sort_devices(*devices, oldest_first);
  const std::int64_t now = quorvel_sync_host::runner::now_ms();
  DeviceList out;
  for (const auto& d : *devices) out.devices.push_back(row(d, now));
  return out;
}

Result<void> rename_device(engine::Engine& engine, const std::string& device_id, std::string_view name) {
  auto trimmed = device_name(name);
  if (!trimmed) return std::unexpected(trimmed.error());
  auto devices = device_list(engine);
  if (!devices) return std::unexpected(devices.error());
  const bool this_computer = is_current(*devices, device_id);
  if (auto renamed = call(engine, "device.rename", json{{"deviceId", device_id}, {"name", *trimmed}}); !renamed) {
    return std::unexpected(renamed.error());
  }
  // Written after the helper has accepted the new name, so a refused rename leaves the local one
  // untouched.
  if (this_computer) return engine.kv_set({{"device_name", *trimmed}});
  return {};
}

Result<AccountState> remove_device(engine::Engine& engine, const std::string& device_id) {
  auto devices = device_list(engine);
  if (!devices) return std::unexpected(devices.error());
  // Used twice: before the removal to stop the runner, and after it to decide on the local
  // clean-up.
  const bool this_computer = is_current(*devices, device_id);
  if (this_computer) engine.sync_host().stop_runner();
  if (auto removed = call(engine, "device.remove", json{{"deviceId", device_id}}); !removed) {
    return std::unexpected(removed.error());
  }
  if (this_computer) {
    engine.sync_host().forget_account();
    if (auto cleared = clear_account_keys(engine); !cleared) return std::unexpected(cleared.error());
    engine.emit(events::AccountChanged{});
  }
  return state(engine);
}

Result<void> delete_device_data(engine::Engine& engine, const std::string& space_id) {
  auto devices = device_list(engine);
  if (!devices) return std::unexpected(devices.error());
  // Deletion needs a device in the fresh list that both owns this space and is marked as removed.
  // The space of an active device and an unknown id are refused alike, before the helper is asked
  // to delete.
  const bool removed_owner = std::ranges::any_of(
      *devices, [&](const DeviceInfo& d) { return d.space_id == space_id && d.removed_at.has_value(); });
  if (!removed_owner) return fail(ErrorCode::invalid_argument, std::string(texts::only_removed));
  if (auto deleted = call(engine, "space.delete", json{{"spaceId", space_id}}); !deleted) {
    return std::unexpected(deleted.error());
  }
  return {};
}

}  // namespace quorvel_mac_core::account
