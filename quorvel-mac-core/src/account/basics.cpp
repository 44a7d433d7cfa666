/*
 * Provides the steps shared by the account handlers, and builds the state and overview answers.
 * Facts come from the helper through call(), from the engine's key-value store and from the
 * session file on disk. state() asks the local questions first, so an installation that is signed
 * out or has no helper gets its answer without a helper operation. Text checks return the trimmed
 * value, which callers use in place of the raw input.
 */
#include <random>
#include <system_error>

#include <quorvel_core/normalize.hpp>
#include <quorvel_sync_host/account_rules.hpp>

#include "account/account.hpp"
#include "account/account_texts.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "sync/sync_host_texts.hpp"
#include "sync/sync_status.hpp"

namespace quorvel_mac_core::account {

namespace rules = quorvel_sync_host::account;
using nlohmann::json;

// A connection that cannot be had returns the host's own error; an operation the helper refuses is
// translated from its code and message. The answer is still raw JSON, so callers expecting a fixed
// shape pass it through typed().
Result<json> call(engine::Engine& engine, std::string_view op, const json& args) {
  auto connection = engine.sync_host().caller(engine);
  if (!connection) return std::unexpected(connection.error());
  auto answer = (*connection)->call(op, args);
  if (!answer) return std::unexpected(CoreError::from_sync_call(answer.error().code, answer.error().message));
  return std::move(*answer);
}

CoreError protocol_error() { return CoreError::cloud("protocol", std::string(texts::protocol)); }

// Joins the helper's status with the local sync flag. The two are independent: sync can be on here
// while the helper's keys are locked, which is why state() tests both.
Result<Situation> situation(engine::Engine& engine) {
  auto answer = call(engine, "status", json::object());
  if (!answer) return std::unexpected(answer.error());
  auto status = typed<quorvel_sync::ipc::StatusResult>(*answer);
  if (!status) return std::unexpected(status.error());
  auto enabled = sync_enabled(engine);
  if (!enabled) return std::unexpected(enabled.error());
  // Values are matched to Situation's members by position. The bools stand side by side, so a
  // changed order would still compile and silently swap their meanings.
  return Situation{status->email.value_or(""), status->logged_in, status->unlocked,
                   status->has_key_envelope,   *enabled,          status->device_id.has_value()};
}

Result<std::string> install_id(engine::Engine& engine) {
  auto value = engine.kv_get("install_id");
  if (!value) return std::unexpected(value.error());
  // An id that was never stored is an error, not a reason to make one up here.
  if (!*value) return fail(ErrorCode::database, std::string(sync_host::texts::no_install_id));
  return **value;
}

// Looks at the disk alone. With the error_code overload an unreadable path gives false instead of
// an exception, and state() then answers as signed out.
bool has_session(engine::Engine& engine) {
  std::error_code ec;
  return std::filesystem::is_regular_file(engine.dirs().data_dir / "sync" / "session.bin", ec);
}

std::string default_device_name(engine::Engine& engine) {
  const auto& name = engine.config().computer_name;
  // The trimmed name is a view into the engine's configuration, so it is copied before returning.
  // A name of nothing but white space counts as missing and gives the default.
  const std::string_view trimmed = name ? quorvel_core::trim_white_space(*name) : std::string_view();
  return trimmed.empty() ? std::string(texts::default_device_name) : std::string(trimmed);
}

Result<bool> sync_enabled(engine::Engine& engine) {
  auto value = engine.kv_get("sync_enabled");
  if (!value) return std::unexpected(value.error());
  // Just the exact text "1" means on; a missing key or another value reads as off.
  return *value && **value == "1";
}

// Reads the address kept in the local store without asking the helper; empty when none is stored.
Result<std::string> logged_in_email(engine::Engine& engine) {
  auto value = engine.kv_get("account_email");
  if (!value) return std::unexpected(value.error());
  return value->value_or("");
}

Result<std::uint64_t> command_count(engine::Engine& engine) {
  auto library = api::service(engine);
  if (!library) return std::unexpected(library.error());
  return library->commands().size();
}

// Strength is judged from the password alone, the problem from both entries, so the two can be
// shown side by side.
PasswordCheck password_check(std::string_view password, std::string_view again) {
  const auto strength = rules::password_strength(password);
  return {std::string(strength.label), std::string(strength.tone), rules::password_problem(password, again)};
}

Result<std::string> checked_email(std::string_view text) {
  if (!rules::valid_email(text)) return fail(ErrorCode::invalid_argument, std::string(texts::bad_email));
  return std::string(quorvel_core::trim_white_space(text));
}

Result<std::string> device_name(std::string_view text) {
  const std::string_view trimmed = quorvel_core::trim_white_space(text);
  if (trimmed.empty()) return fail(ErrorCode::invalid_argument, std::string(texts::no_device_name));
  return std::string(trimmed);
}

std::array<std::uint8_t, 4> random_bytes() {
  // Only chooses which groups the user types back: no cryptographic strength needed.
  std::random_device source;
  const std::uint32_t value = source();
  // Lowest byte first: 0x11223344 gives 0x44, 0x33, 0x22, 0x11.
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Result<SyncStatus> sync_status(engine::Engine& engine) { return sync_status::sync_status(engine); }

namespace {

// The command count and device name are filled in even without an account, since both are local
// facts. The flag for availability tells a missing helper apart from a mere sign-out.
AccountState signed_out(bool available, std::uint64_t commands, std::string device_name) {
  AccountState out;
  out.available = available;
  out.page = "login";
  out.entry = {std::string(texts::signed_out), "neutral", ""};
  out.local_commands = commands;
  out.default_device_name = std::move(device_name);
  return out;
}

}  // namespace

Result<AccountState> state(engine::Engine& engine) {
  auto commands = command_count(engine);
  if (!commands) return std::unexpected(commands.error());
  const bool available = engine.sync_host().available();
  if (!available || !has_session(engine)) return signed_out(available, *commands, default_device_name(engine));
  auto seen = situation(engine);
  if (!seen) return std::unexpected(seen.error());
  // The session file is only a hint that someone is signed in; the helper's answer decides.
  if (!seen->logged_in) return signed_out(true, *commands, default_device_name(engine));
  auto status = sync_status(engine);
  if (!status) return std::unexpected(status.error());

  AccountState out;
  out.available = true;
  // Without an envelope there is nothing to unlock, so setup comes first. With one, locked keys
  // give "unlock", unlocked keys with sync on give "overview", and unlocked keys with sync off
  // give "unlock" with choose_restore set.
  if (!seen->has_key_envelope) {
    out.page = "setup";
  } else if (!seen->unlocked) {
    out.page = "unlock";
  } else {
    out.page = seen->sync_enabled ? "overview" : "unlock";
    out.choose_restore = !seen->sync_enabled;
  }
  out.entry = {status->text, status->tone, seen->email};
  // Must follow the assignment above, because it overrides the text and tone taken from the sync
  // status.
  if (seen->sync_enabled && !seen->unlocked) out.entry = {std::string(texts::paused), "warning", seen->email};
  out.logged_in = true;
  out.email = seen->email;
  out.unlocked = seen->unlocked;
  out.has_key_envelope = seen->has_key_envelope;
  out.sync_enabled = seen->sync_enabled;
  out.bound = seen->bound;
  out.local_commands = *commands;
  out.default_device_name = default_device_name(engine);
  return out;
}

// Needs two helper answers: "me" for the email and the status for the unlocked flag. Unlike
// state() it has no signed-out form, so a refusal by the helper comes back as an error.
Result<Overview> overview(engine::Engine& engine) {
  auto me = call(engine, "me", json::object());
  if (!me) return std::unexpected(me.error());
  auto read = typed<quorvel_sync::ipc::MeResult>(*me);
  if (!read) return std::unexpected(read.error());
  auto status = sync_status(engine);
  if (!status) return std::unexpected(status.error());
  auto seen = situation(engine);
  if (!seen) return std::unexpected(seen.error());
  if (status->enabled && !seen->unlocked) {
    status->text = std::string(texts::paused);
    status->tone = "warning";
  }
  auto commands = command_count(engine);
  if (!commands) return std::unexpected(commands.error());
  return Overview{read->email, std::move(*status), *commands};
}

}  // namespace quorvel_mac_core::account
