/*
 * Creates, unlocks and verifies the account's keys and looks after a new recovery key until the
 * user confirms it. The helper does the key work, while the sync host keeps what must last between
 * calls: the pending recovery key with its chosen groups, and the record of failed attempts.
 * create_keys and new_recovery set the pending key; save_recovery_file and confirm_recovery read
 * it. unlock and verify_secret both go through try_secret, so a wrong entry in one counts towards
 * the wait in the other.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quorvel_core/fill.hpp>
#include <quorvel_core/normalize.hpp>
#include <quorvel_core/unique_fd.hpp>
#include <quorvel_sync_host/account_rules.hpp>
#include <quorvel_sync_host/unlock_guard.hpp>

#include "account/account.hpp"
#include "account/account_texts.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::account {

namespace rules = quorvel_sync_host::account;
using nlohmann::json;

namespace {

// While another attempt waits for the helper, the next one is told to wait this long.
constexpr std::uint64_t in_flight_wait_seconds = 1;

// Returning std::unexpected instead of a Result lets handlers with different value types return it
// directly.
std::unexpected<CoreError> throttled(std::uint64_t seconds) {
  return fail(ErrorCode::invalid_argument, quorvel_core::fill(texts::too_many_attempts, std::to_string(seconds)));
}

std::unexpected<CoreError> no_key() {
  return std::unexpected(CoreError::cloud("protocol", std::string(texts::no_recovery_key)));
}

// Shows a new recovery key once and keeps it pending with the four groups the user must type back. A key that
// leaves no four non-empty groups to ask for is refused and the pending key stays as it was.
Result<RecoveryKeyInfo> recovery_info(engine::Engine& engine, const std::string& key) {
  const auto groups = rules::key_groups(key);
  const auto bytes = random_bytes();
  const auto picks = rules::pick_groups(groups.size(), bytes);
  if (!picks) return no_key();
  for (auto pick : *picks) {
    if (groups[pick].empty()) return no_key();
  }
  // The picks are stored zero-based, the form in which confirm_recovery later hands them to
  // groups_match.
  engine.sync_host().set_recovery(key, *picks);
  RecoveryKeyInfo info{key, {}, rules::groups_label(*picks)};
  // Shown counting from one: picks 0, 2, 3, 5 become 1, 3, 4, 6.
  for (std::size_t i = 0; i < 4; ++i) info.groups[i] = (*picks)[i] + 1;
  return info;
}

// The key is already in the cloud when the helper could not keep it on this computer: it is answered all the same
// and the failure is reported, never swallowed.
Result<RecoveryKeyInfo> from_key_answer(engine::Engine& engine, const json& answer) {
  // The order of the tests matters: operator[] on a const json needs an object that has the key,
  // so both are established before the value is read.
  if (!answer.is_object() || !answer.contains("recoveryKey") || !answer["recoveryKey"].is_string()) return no_key();
  auto info = recovery_info(engine, answer["recoveryKey"].get<std::string>());
  if (!info) return info;
  const auto save_error = answer.find("saveError");
  // A missing or null saveError raises no warning. With an object the key is still returned, and
  // the message reaches the user as an event.
  if (save_error != answer.end() && save_error->is_object()) {
    const std::string message = save_error->value("message", std::string());
    engine.log().warn(texts::key_not_stored_log);
    engine.emit(events::Warning{message});
  }
  return info;
}

// Holds the host's attempt slot for one scope and gives it back on every way out. When the slot
// was refused, the destructor must not release it, or it would free the one another attempt is
// holding.
struct AttemptSlot {
  explicit AttemptSlot(sync_host::SyncHost& host) : host(host), held(host.begin_unlock_attempt()) {}
  ~AttemptSlot() {
    if (held) host.end_unlock_attempt();
  }
  sync_host::SyncHost& host;
  const bool held;
};

// Sends one secret under the throttle. A wrong secret counts; the fifth in a row starts the wait.
Result<void> try_secret(engine::Engine& engine, std::string_view op, const json& args, bool by_recovery_key,
                        std::string_view wrong_password) {
  auto& host = engine.sync_host();
  AttemptSlot slot(host);
  // If a wait is running, its remaining seconds are reported; if not, the fixed in-flight wait is.
  // The slot lasts until the function returns, so an outcome is counted before the next attempt
  // can begin.
  if (!slot.held) return throttled(host.unlock_wait().value_or(in_flight_wait_seconds));
  auto connection = host.caller(engine);
  if (!connection) return std::unexpected(connection.error());
  auto answer = (*connection)->call(op, args);
  if (answer) {
    host.unlock_succeeded();
    return {};
  }
  const auto& error = answer.error();
  // Only "locked" is taken as a wrong secret. Other failures are passed on without being counted,
  // so a helper problem does not bring the user closer to a wait.
  if (error.code != "locked") return std::unexpected(CoreError::from_sync_call(error.code, error.message));
  host.unlock_failed();
  std::string message(by_recovery_key ? texts::wrong_recovery_key : wrong_password);
  // Asked after the failure was counted, so the very attempt that reaches the limit already names
  // the wait in its message.
  if (auto wait = host.unlock_wait()) {
    message += quorvel_core::fill(texts::throttled_now,
                                  std::to_string(quorvel_sync_host::account::UnlockGuard::failures_before_wait),
                                  std::to_string(*wait));
  }
  return std::unexpected(CoreError::cloud("locked", std::move(message)));
}

}  // namespace

Result<RecoveryKeyInfo> create_keys(engine::Engine& engine, const std::string& password) {
  // The password stands in for its own repetition, so only the rules for the password itself can
  // fail here.
  if (auto problem = rules::password_problem(password, password)) return fail(ErrorCode::invalid_argument, *problem);
  auto answer = call(engine, "keys.init", json{{"password", password}});
  if (!answer) return std::unexpected(answer.error());
  return from_key_answer(engine, *answer);
}

Result<RecoveryKeyInfo> new_recovery(engine::Engine& engine) {
  auto answer = call(engine, "keys.new_recovery", json::object());
  if (!answer) return std::unexpected(answer.error());
  return from_key_answer(engine, *answer);
}

// With nothing pending this is an error, but wrong groups are an ordinary answer with ok false.
// recovery_done is called on a match alone, so after a mismatch the user can try again with the
// same key.
Result<Confirmed> confirm_recovery(engine::Engine& engine, const std::array<std::string, 4>& typed) {
  auto& host = engine.sync_host();
  auto matched = host.with_recovery([&](const std::optional<sync_host::PendingRecovery>& pending) -> Result<bool> {
    if (!pending) return fail(ErrorCode::invalid_argument, std::string(texts::nothing_to_confirm));
    return rules::groups_match(pending->key, pending->groups, typed);
  });
  if (!matched) return std::unexpected(matched.error());
  if (*matched) host.recovery_done();
  return Confirmed{*matched};
}

Result<void> save_recovery_file(engine::Engine& engine, const std::filesystem::path& path) {
  // Takes a finished copy of the file text out of the callback, so the file work happens after
  // with_recovery has returned.
  auto text = engine.sync_host().with_recovery([](const std::optional<sync_host::PendingRecovery>& pending) {
    return pending ? std::optional<std::string>(rules::recovery_file_text(pending->key)) : std::nullopt;
  });
  if (!text) return fail(ErrorCode::invalid_argument, std::string(texts::nothing_to_save));
  auto not_saved = [] { return fail(ErrorCode::io, std::string(texts::not_saved)); };
  // The permission is narrowed before anything is cut or written, so the key is never readable by others, and a
  // write that fails leaves an empty file rather than part of a key.
  quorvel_core::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  bool saved = fd.get() >= 0 && ::fchmod(fd.get(), 0600) == 0 && ::ftruncate(fd.get(), 0) == 0;
  if (!saved) {
    std::fill(text->begin(), text->end(), '0');
    return not_saved();
  }
  // write may take only part of the text: of 300 bytes it may accept 200, and the next round sends
  // the remaining 100. An interrupted call is repeated; a result of zero counts as failure, which
  // keeps the loop from spinning.
  for (std::size_t done = 0; saved && done < text->size();) {
    const ssize_t n = ::write(fd.get(), text->data() + done, text->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      saved = false;
    else
      done += static_cast<std::size_t>(n);
  }
  // The save succeeds only if the flush does too, so an error that surfaces after the last write
  // is still reported.
  saved = saved && ::fsync(fd.get()) == 0;
  std::fill(text->begin(), text->end(), '0');
  if (!saved) {
    // Cuts off whatever part was written and flushes the cut as well; the user gets the same error
    // whether or not this works.
    if (::ftruncate(fd.get(), 0) == 0) ::fsync(fd.get());
    return not_saved();
  }
  return {};
}

Result<AccountState> unlock(engine::Engine& engine, const std::optional<std::string>& password,
                            const std::optional<std::string>& recovery_key) {
  // Comes before the secret is looked at, so during a wait even an empty request is answered with
  // the remaining time.
  if (auto wait = engine.sync_host().unlock_wait()) return throttled(*wait);
  json args;
  // If both secrets are given, the recovery key is used and the password ignored; verify_secret
  // refuses that combination.
  if (recovery_key) {
    args = {{"recoveryKey", *recovery_key}};
  } else if (password) {
    args = {{"password", *password}};
  } else {
    return fail(ErrorCode::invalid_argument, std::string(texts::no_secret));
  }
  if (auto tried = try_secret(engine, "keys.unlock", args, recovery_key.has_value(), texts::wrong_password_unlock);
      !tried) {
    return std::unexpected(tried.error());
  }
  auto enabled = sync_enabled(engine);
  if (!enabled) return std::unexpected(enabled.error());
  // Sync starts again only where it was switched on and a device id is recorded. Otherwise the
  // keys are merely unlocked, and state() reports what is still to be done.
  if (*enabled) {
    auto device = engine.kv_get("device_id");
    if (!device) return std::unexpected(device.error());
    if (*device) {
      if (auto started = start_sync(engine); !started) return std::unexpected(started.error());
    }
  }
  engine.emit(events::AccountChanged{});
  return state(engine);
}

// Checks a secret without starting sync or announcing an account change. It is stricter than
// unlock: exactly one secret must be given, and it must not be empty.
Result<void> verify_secret(engine::Engine& engine, const std::optional<std::string>& password,
                           const std::optional<std::string>& recovery_key) {
  if (auto wait = engine.sync_host().unlock_wait()) return throttled(*wait);
  json args;
  if (!password && !recovery_key) return fail(ErrorCode::invalid_argument, std::string(texts::no_secret));
  // The check above leaves the recovery key as the only one present, so reading it here is valid.
  // Trimming serves just the test for emptiness; the key is sent as typed.
  if (!password) {
    if (quorvel_core::trim_white_space(*recovery_key).empty()) {
      return fail(ErrorCode::invalid_argument, std::string(texts::no_recovery_key_typed));
    }
    args = {{"recoveryKey", *recovery_key}};
  } else if (recovery_key) {
    return fail(ErrorCode::invalid_argument, std::string(texts::one_secret_only));
  } else if (password->empty()) {
    return fail(ErrorCode::invalid_argument, std::string(texts::no_password_typed));
  } else {
    args = {{"password", *password}};
  }
  return try_secret(engine, "keys.verify_secret", args, !password.has_value(), texts::wrong_password_verify);
}

// Compares the two entries here and sends one of them. No existing secret is tested, so the call
// takes no attempt slot and does not touch the failure count.
Result<void> change_password(engine::Engine& engine, const std::string& password, const std::string& again) {
  if (auto problem = rules::password_problem(password, again)) return fail(ErrorCode::invalid_argument, *problem);
  auto answer = call(engine, "keys.change_password", json{{"newPassword", password}});
  if (!answer) return std::unexpected(answer.error());
  return {};
}

}  // namespace quorvel_mac_core::account
