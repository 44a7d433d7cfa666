/*
 * Answers the account and sync operations of the API by name. A request passes from
 * account_dispatch to dispatch, which checks the name, the library service and the sync helper in
 * that order, and then to select, which runs the matching branch. Branches with parameters go
 * through a common reader step that finishes before the handler starts, so a bad parameter ends
 * the request before the operation has any effect. The answer is a record turned into JSON, an
 * empty object where there is nothing to report, or the error passed on.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <utility>

#include "account/account.hpp"
#include "account/account_api.hpp"
#include "operations/api_texts.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::account_api {

namespace {

using api::Json;

// The gate used by dispatch: a name missing here is refused before select sees it, so a new
// operation needs an entry here and a branch there. The array size has to grow with the list. One
// entry too many does not compile, while a size that is too large would leave empty names at the
// end, and an empty name would then pass the gate.
constexpr std::array<std::string_view, 32> kOperations = {
    "account.state",
    "account.login.send_code",
    "account.login.verify",
    "account.login.password",
    "account.logout",
    "account.password.check",
    "account.setup.create_keys",
    "account.recovery.confirm",
    "account.recovery.save_file",
    "account.recovery.discard",
    "account.setup.finish",
    "account.unlock",
    "account.start_fresh",
    "account.disable_sync",
    "account.enable_sync",
    "account.overview",
    "sync.status",
    "sync.now",
    "sync.resumed",
    "account.devices.list",
    "account.devices.rename",
    "account.devices.remove",
    "account.devices.delete_data",
    "account.history.list",
    "account.restore.sources",
    "account.restore.versions",
    "account.restore.options",
    "account.restore.start",
    "account.security.verify_secret",
    "account.security.change_password",
    "account.security.new_recovery",
    "account.delete",
};

// Operations that dispatch lets through even when the sync helper is not available. The other
// names get the kNoCloud error in that case.
constexpr std::array<std::string_view, 3> kHelperFree = {"account.state", "account.password.check", "sync.status"};

// Passes an error on unchanged, or converts the record with the to_value overload that fits its
// type.
template <class T>
Result<Json> answer(const Result<T>& record) {
  if (!record) return std::unexpected(record.error());
  return to_value(*record);
}

// For operations whose only news is success: the caller still receives a JSON value, an object
// without members.
Result<Json> empty(const Result<void>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return Json::object();
}

// Reads the parameters in order and hands them to the handler; the first that fails is the answer.
template <class... Readers, class Handler>
Result<Json> with(const Json& params, Handler&& handler, Readers&&... readers) {
  // The index sequence gives each reader its own slot in the tuple, and the comma fold runs the
  // readers from left to right. Reader order at a call must therefore match the handler's
  // parameters. For account.login.verify, slot 0 receives the email and slot 1 the code. Slots are
  // default-constructed before they are filled, so the value types have to allow that.
  return [&]<std::size_t... I>(std::index_sequence<I...>)->Result<Json> {
    std::tuple<decltype(readers(params))...> values;
    std::optional<CoreError> failure;
    auto read = [&](auto& slot, auto& reader) {
      // The fold cannot stop early, so the readers after a failure are still visited but return
      // here. This keeps the first error from being overwritten.
      if (failure) return;
      slot = reader(params);
      if (!slot) failure = slot.error();
    };
    (read(std::get<I>(values), readers), ...);
    if (failure) return std::unexpected(*failure);
    // Reached only when every slot holds a value, which is what makes the dereference valid.
    // Values are moved out, so the handler owns its arguments.
    return handler(std::move(*std::get<I>(values))...);
  }
  (std::index_sequence_for<Readers...>{});
}

// This and the next three functions make readers for with. A reader keeps its key as a view, so
// the key must outlive it; the string literals passed below do.
auto text_of(std::string_view key) {
  return [key](const Json& p) { return text(p, key); };
}
auto optional_text_of(std::string_view key) {
  return [key](const Json& p) { return api::optional<std::string>(p, key); };
}
auto number_of(std::string_view key) {
  return [key](const Json& p) { return api::param<std::uint64_t>(p, key); };
}
auto bool_of(std::string_view key) {
  return [key](const Json& p) { return api::param<bool>(p, key); };
}

// Compares the name with one branch after another, and a branch that matches returns. It relies on
// dispatch for the library and helper checks and does not repeat them. The lambdas capture by
// reference, which holds because with calls them before it returns.
Result<Json> select(engine::Engine& engine, std::string_view name, const Json& params) {
  auto& host = engine.sync_host();
  if (name == "account.state") return answer(account::state(engine));
  if (name == "account.login.send_code") {
    return with(
        params, [&](std::string email) { return answer(account::send_code(engine, email)); }, text_of("email"));
  }
  if (name == "account.login.verify") {
    return with(
        params, [&](std::string email, std::string code) { return answer(account::verify_code(engine, email, code)); },
        text_of("email"), text_of("code"));
  }
  if (name == "account.login.password") {
    return with(
        params,
        [&](std::string email, std::string password) {
          return answer(account::password_login(engine, email, password));
        },
        text_of("email"), text_of("password"));
  }
  if (name == "account.logout") return answer(account::logout(engine));
  if (name == "account.password.check") {
    return with(
        params,
        [&](std::string password, std::string again) {
          // password_check gives a plain record and not a Result, so it is converted here without
          // answer. It takes no engine, so the check does not depend on the account's state.
          return Result<Json>(to_value(account::password_check(password, again)));
        },
        text_of("password"), text_of("again"));
  }
  if (name == "account.setup.create_keys") {
    return with(
        params, [&](std::string password) { return answer(account::create_keys(engine, password)); },
        text_of("password"));
  }
  if (name == "account.recovery.confirm") {
    // The four typed entries arrive together as one array under "typed", so the operation has a
    // single reader and a single parameter.
    return with(
        params, [&](std::array<std::string, 4> typed) { return answer(account::confirm_recovery(engine, typed)); },
        [](const Json& p) { return api::param<std::array<std::string, 4>>(p, "typed"); });
  }
  if (name == "account.recovery.save_file") {
    return with(
        params, [&](std::filesystem::path path) { return empty(account::save_recovery_file(engine, path)); },
        [](const Json& p) { return api::param<std::filesystem::path>(p, "path"); });
  }
  // Goes straight to the host and cannot fail. With no recovery pending, the answer is the same
  // empty object.
  if (name == "account.recovery.discard") {
    host.discard_recovery();
    return Json::object();
  }
  if (name == "account.setup.finish") {
    return with(
        params, [&](std::string device) { return answer(account::setup_finish(engine, device)); },
        text_of("device_name"));
  }
  // Both secrets are optional at this level. One that is left out reaches unlock as an empty
  // optional, and requests with neither or both are left for unlock to judge.
  if (name == "account.unlock") {
    return with(
        params,
        [&](std::optional<std::string> password, std::optional<std::string> key) {
          return answer(account::unlock(engine, password, key));
        },
        optional_text_of("password"), optional_text_of("recovery_key"));
  }
  if (name == "account.start_fresh") {
    return with(
        params, [&](std::string device) { return answer(account::start_fresh(engine, device)); },
        text_of("device_name"));
  }
  if (name == "account.disable_sync") return answer(account::disable_sync(engine));
  if (name == "account.enable_sync") return answer(account::enable_sync(engine));
  if (name == "account.overview") return answer(account::overview(engine));
  if (name == "sync.status") {
    // The status has its own JSON function, so the error test that answer would make is written
    // out here.
    auto status = account::sync_status(engine);
    if (!status) return std::unexpected(status.error());
    return account::status_json(*status);
  }
  // The request succeeds even when no runner is active; "started" is then false.
  if (name == "sync.now") return Json{{"started", host.run_now()}};
  if (name == "sync.resumed") {
    host.notify_resumed();
    return Json::object();
  }
  if (name == "account.devices.list") {
    // Leaving out "oldest_first" counts as false.
    return with(
        params,
        [&](std::optional<bool> oldest) { return answer(account::devices_list(engine, oldest.value_or(false))); },
        [](const Json& p) { return api::optional<bool>(p, "oldest_first"); });
  }
  if (name == "account.devices.rename") {
    return with(
        params, [&](std::string id, std::string device) { return empty(account::rename_device(engine, id, device)); },
        text_of("device_id"), text_of("name"));
  }
  if (name == "account.devices.remove") {
    return with(
        params, [&](std::string id) { return answer(account::remove_device(engine, id)); }, text_of("device_id"));
  }
  // Keyed by "space_id", unlike rename and remove, which take "device_id".
  if (name == "account.devices.delete_data") {
    return with(
        params, [&](std::string space) { return empty(account::delete_device_data(engine, space)); },
        text_of("space_id"));
  }
  if (name == "account.history.list") return answer(account::history(engine));
  if (name == "account.restore.sources") return answer(account::restore_sources(engine));
  if (name == "account.restore.versions") {
    return with(
        params, [&](std::uint64_t source) { return answer(account::restore_versions(engine, source)); },
        number_of("source"));
  }
  if (name == "account.restore.options") {
    return with(
        params, [&](std::uint64_t source) { return answer(account::restore_options(engine, source)); },
        number_of("source"));
  }
  // The readers follow the handler's order: two numbers, then two flags. Neighbours share a type,
  // so swapping two of them would still compile and would, for example, pass the version as the
  // source.
  if (name == "account.restore.start") {
    return with(
        params,
        [&](std::uint64_t source, std::uint64_t version, bool takeover, bool replace) {
          return answer(account::restore_start(engine, source, version, takeover, replace));
        },
        number_of("source"), number_of("version"), bool_of("takeover"), bool_of("replace"));
  }
  // Reads the same optional pair as account.unlock, but success carries no record, only an empty
  // object.
  if (name == "account.security.verify_secret") {
    return with(
        params,
        [&](std::optional<std::string> password, std::optional<std::string> key) {
          return empty(account::verify_secret(engine, password, key));
        },
        optional_text_of("password"), optional_text_of("recovery_key"));
  }
  if (name == "account.security.change_password") {
    return with(
        params,
        [&](std::string password, std::string again) {
          return empty(account::change_password(engine, password, again));
        },
        text_of("password"), text_of("again"));
  }
  if (name == "account.security.new_recovery") return answer(account::new_recovery(engine));
  // If "confirm_email" cannot be read, the request ends there and delete_account is not called.
  if (name == "account.delete") {
    return with(
        params, [&](std::string email) { return answer(account::delete_account(engine, email)); },
        text_of("confirm_email"));
  }
  // Each name in kOperations has a branch above, so a call from dispatch gets here only if a name
  // is added to the table without one.
  return fail(ErrorCode::unsupported, std::string(api::texts::kUnsupported));
}

}  // namespace

Result<std::string> text(const Json& params, std::string_view key) { return api::param<std::string>(params, key); }

// The order of the checks decides which error a caller sees. An unknown name is unsupported even
// if the library has failed too, and a library error comes before a missing helper. Without a
// helper, "sync.now" gets kNoCloud, while "sync.status" goes on to select.
Result<Json> dispatch(engine::Engine& engine, std::string_view name, const Json& params) {
  if (std::ranges::find(kOperations, name) == kOperations.end()) {
    return fail(ErrorCode::unsupported, std::string(api::texts::kUnsupported));
  }
  // The service itself is not used here. The test makes operations fail early with the library's
  // own error, including those that need no helper.
  if (auto library = api::service(engine); !library) return std::unexpected(library.error());
  if (std::ranges::find(kHelperFree, name) == kHelperFree.end() && !engine.sync_host().available()) {
    return fail(ErrorCode::unsupported, std::string(api::texts::kNoCloud));
  }
  return select(engine, name, params);
}

}  // namespace quorvel_mac_core::account_api

namespace quorvel_mac_core::api {

Result<Json> account_dispatch(engine::Engine& engine, std::string_view method, const Json& params) {
  return account_api::dispatch(engine, method, params);
}

}  // namespace quorvel_mac_core::api
