/*
 * Signs the user in by emailed code or by password, signs out, and deletes the account. Both ways
 * of signing in meet in sign_in, which asks the sync helper, and in after_login, which resets the
 * stored account keys. The code that ends or replaces a login stops the runner before it clears
 * those keys, so no sync runs on half-removed settings. AccountChanged is sent once the keys are
 * written, and the state returned to the caller is read last.
 */
#include <quorvel_core/normalize.hpp>
#include <quorvel_sync_host/account_rules.hpp>

#include "account/account.hpp"
#include "account/account_texts.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::account {

namespace rules = quorvel_sync_host::account;
using nlohmann::json;

namespace {

constexpr std::uint32_t resend_seconds = 60;

Result<AccountState> after_login(engine::Engine& engine, const std::string& email) {
  engine.sync_host().stop_runner();
  // Clearing comes before writing because account_email is among the cleared keys; the other way
  // round the new address would be lost.
  if (auto cleared = clear_account_keys(engine); !cleared) return std::unexpected(cleared.error());
  if (auto written = engine.kv_set({{"account_email", email}}); !written) return std::unexpected(written.error());
  engine.emit(events::AccountChanged{});
  return state(engine);
}

// Sign-in by code or by password: the helper's refusal becomes the sign-in sentence.
Result<AccountState> sign_in(engine::Engine& engine, std::string_view email, std::string_view op,
                             std::string_view secret_key, const std::string& secret, bool by_password) {
  auto checked = checked_email(email);
  if (!checked) return std::unexpected(checked.error());
  auto connection = engine.sync_host().caller(engine);
  if (!connection) return std::unexpected(connection.error());
  // Calls the connection directly, since the raw code and message are needed to choose the sign-in
  // sentence. secret_key is the name of the JSON member, "code" or "password".
  auto answer = (*connection)->call(op, json{{"email", *checked}, {std::string(secret_key), secret}});
  if (!answer) {
    const auto& error = answer.error();
    return std::unexpected(CoreError::cloud(error.code, rules::login_error({error.code, error.message}, by_password)));
  }
  // An address in the helper's answer wins over the typed one. If the answer is no object, or has
  // no text under "email", the checked input is stored.
  const auto found = answer->is_object() ? answer->find("email") : answer->end();
  const bool has_email = answer->is_object() && found != answer->end() && found->is_string();
  return after_login(engine, has_email ? found->get<std::string>() : *checked);
}

bool same_email(std::string_view a, std::string_view b) {
  a = quorvel_core::trim_white_space(a);
  b = quorvel_core::trim_white_space(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

Result<CodeSent> send_code(engine::Engine& engine, std::string_view email) {
  auto checked = checked_email(email);
  if (!checked) return std::unexpected(checked.error());
  if (auto sent = call(engine, "auth.start", json{{"email", *checked}}); !sent) return std::unexpected(sent.error());
  return CodeSent{resend_seconds};
}

// White space around a pasted code is dropped. password_login passes its secret on unchanged, as
// spaces can belong to a password.
Result<AccountState> verify_code(engine::Engine& engine, std::string_view email, std::string_view code) {
  return sign_in(engine, email, "auth.verify", "code", std::string(quorvel_core::trim_white_space(code)), false);
}

Result<AccountState> password_login(engine::Engine& engine, std::string_view email, const std::string& password) {
  return sign_in(engine, email, "auth.password", "password", password, true);
}

Result<AccountState> logout(engine::Engine& engine) {
  engine.sync_host().stop_runner();
  // A refusal by the helper is kept for later, so the local keys are cleared in any case.
  std::optional<CoreError> helper_failure;
  if (has_session(engine)) {
    if (auto out = call(engine, "auth.logout", json::object()); !out) helper_failure = out.error();
  }
  engine.sync_host().forget_account();
  if (auto cleared = clear_account_keys(engine); !cleared) return std::unexpected(cleared.error());
  engine.emit(events::AccountChanged{});
  // A session file the helper could not remove still holds the sign-in: that is no sign-out.
  if (helper_failure && has_session(engine)) return std::unexpected(*helper_failure);
  return state(engine);
}

Result<AccountState> delete_account(engine::Engine& engine, std::string_view confirm_email) {
  auto seen = situation(engine);
  if (!seen) return std::unexpected(seen.error());
  // The empty check comes first: with no recorded address, an empty confirmation would otherwise
  // match.
  if (quorvel_core::trim_white_space(seen->email).empty() || !same_email(confirm_email, seen->email)) {
    return fail(ErrorCode::invalid_argument, std::string(texts::email_mismatch));
  }
  engine.sync_host().stop_runner();
  // Unlike logout, a failed request ends here, and the account keys stay because the account still
  // exists.
  if (auto deleted = call(engine, "account.delete", json{{"confirmEmail", seen->email}}); !deleted) {
    return std::unexpected(deleted.error());
  }
  engine.sync_host().forget_account();
  if (auto cleared = clear_account_keys(engine); !cleared) return std::unexpected(cleared.error());
  engine.emit(events::AccountChanged{});
  return state(engine);
}

Result<void> clear_account_keys(engine::Engine& engine) {
  // The space id is read before the batch removes it, because the cursor's key is built from it:
  // space "s1" has its cursor under "cursor:s1". Without a recorded space there is no such key to
  // clear.
  auto space = engine.kv_get("device_space_id");
  if (!space) return std::unexpected(space.error());
  std::vector<std::pair<std::string, std::optional<std::string>>> batch;
  for (const char* key : {"account_email", "device_id", "device_space_id", "device_name", "platform", "sync_enabled",
                          "last_sync_ms", "last_error"}) {
    batch.emplace_back(key, std::nullopt);
  }
  if (*space) batch.emplace_back("cursor:" + **space, std::nullopt);
  return engine.kv_set(std::move(batch));
}

}  // namespace quorvel_mac_core::account
