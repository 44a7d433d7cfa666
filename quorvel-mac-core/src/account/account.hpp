#pragma once
// The engine's account and sync handlers. Each runs on the thread that called it, takes no lock of its own and
// never holds the sync host's lock across a helper call.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <quorvel_sync/ipc/messages.hpp>

#include "account/account_records.hpp"
#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::engine {
class Engine;
}

namespace quorvel_mac_core::account {

// ---- building blocks ----
// One helper operation; a helper failure becomes `cloud` with the helper's code and its user text.
Result<nlohmann::json> call(engine::Engine& engine, std::string_view op, const nlohmann::json& args);
// `cloud` "protocol" "同步组件通信出错，请重启 Quorvel 后重试".
CoreError protocol_error();
template <class T>
Result<T> typed(const nlohmann::json& value) {
  auto read = T::read(value);
  if (!read) return std::unexpected(protocol_error());
  return std::move(*read);
}

struct Situation {
  std::string email;
  bool logged_in = false;
  bool unlocked = false;
  bool has_key_envelope = false;
  bool sync_enabled = false;
  bool bound = false;
};
Result<Situation> situation(engine::Engine& engine);
Result<std::string> install_id(engine::Engine& engine);
bool has_session(engine::Engine& engine);
std::string default_device_name(engine::Engine& engine);
Result<bool> sync_enabled(engine::Engine& engine);
Result<std::string> logged_in_email(engine::Engine& engine);
Result<std::uint64_t> command_count(engine::Engine& engine);

// ---- pure checks ----
PasswordCheck password_check(std::string_view password, std::string_view again);
Result<std::string> checked_email(std::string_view text);
Result<std::string> device_name(std::string_view text);
std::array<std::uint8_t, 4> random_bytes();

// ---- state ----
Result<AccountState> state(engine::Engine& engine);
Result<SyncStatus> sync_status(engine::Engine& engine);
Result<Overview> overview(engine::Engine& engine);

// ---- sign-in, sign-out, deletion ----
Result<CodeSent> send_code(engine::Engine& engine, std::string_view email);
Result<AccountState> verify_code(engine::Engine& engine, std::string_view email, std::string_view code);
Result<AccountState> password_login(engine::Engine& engine, std::string_view email, const std::string& password);
Result<AccountState> logout(engine::Engine& engine);
Result<AccountState> delete_account(engine::Engine& engine, std::string_view confirm_email);
Result<void> clear_account_keys(engine::Engine& engine);

// ---- keys and the recovery key ----
Result<RecoveryKeyInfo> create_keys(engine::Engine& engine, const std::string& password);
Result<RecoveryKeyInfo> new_recovery(engine::Engine& engine);
Result<Confirmed> confirm_recovery(engine::Engine& engine, const std::array<std::string, 4>& typed);
Result<void> save_recovery_file(engine::Engine& engine, const std::filesystem::path& path);
Result<AccountState> unlock(engine::Engine& engine, const std::optional<std::string>& password,
                            const std::optional<std::string>& recovery_key);
Result<void> verify_secret(engine::Engine& engine, const std::optional<std::string>& password,
                           const std::optional<std::string>& recovery_key);
Result<void> change_password(engine::Engine& engine, const std::string& password, const std::string& again);

// ---- sync on and off ----
Result<void> enable_device(engine::Engine& engine, std::string_view op, nlohmann::json args,
                           const std::string& device_name, const std::string& email);
Result<void> reenable(engine::Engine& engine);
Result<void> start_sync(engine::Engine& engine);
Result<AccountState> start_fresh(engine::Engine& engine, std::string_view device_name);
Result<AccountState> setup_finish(engine::Engine& engine, std::string_view device_name);
Result<AccountState> enable_sync(engine::Engine& engine);
Result<AccountState> disable_sync(engine::Engine& engine);

// ---- devices ----
Result<DeviceList> devices_list(engine::Engine& engine, bool oldest_first);
Result<void> rename_device(engine::Engine& engine, const std::string& device_id, std::string_view name);
Result<AccountState> remove_device(engine::Engine& engine, const std::string& device_id);
Result<void> delete_device_data(engine::Engine& engine, const std::string& space_id);
Result<std::vector<quorvel_sync::ipc::DeviceInfo>> device_list(engine::Engine& engine);

}  // namespace quorvel_mac_core::account

#include "quorvel_mac_core/review.hpp"

namespace quorvel_mac_core::account {

// ---- history and restore from the cloud ----
Result<History> history(engine::Engine& engine);
Result<Sources> restore_sources(engine::Engine& engine);
Result<Versions> restore_versions(engine::Engine& engine, std::uint64_t source);
Result<RestoreOptions> restore_options(engine::Engine& engine, std::uint64_t source);
Result<RestoreStarted> restore_start(engine::Engine& engine, std::uint64_t source, std::uint64_t version, bool takeover,
                                     bool replace);
// After a restore review was written: joins this installation to sync as the context says. A failed join is
// reported inside the answer; only a failure to build the account state (or to read the sign-in) is an error.
Result<CloudJoined> finish_restore(engine::Engine& engine, const review::CloudContext& context);

}  // namespace quorvel_mac_core::account
