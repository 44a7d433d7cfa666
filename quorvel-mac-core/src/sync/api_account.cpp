#include <array>

#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/api_texts.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "quorvel_mac_core/sync_status.hpp"

namespace quorvel_mac_core::api {
namespace {

constexpr std::array<std::string_view, 32> kOperations = {
    "account.state",           "account.login.send_code",   "account.login.verify",
    "account.login.password",  "account.logout",            "account.password.check",
    "account.setup.create_keys", "account.recovery.confirm", "account.recovery.save_file",
    "account.recovery.discard", "account.setup.finish",     "account.unlock",
    "account.start_fresh",     "account.disable_sync",      "account.enable_sync",
    "account.overview",        "sync.status",               "sync.now",
    "sync.resumed",            "account.devices.list",      "account.devices.rename",
    "account.devices.remove",  "account.devices.delete_data", "account.history.list",
    "account.restore.sources", "account.restore.versions",  "account.restore.options",
    "account.restore.start",   "account.security.verify_secret", "account.security.change_password",
    "account.security.new_recovery", "account.delete",
};

Json status_json(const events::SyncStatus& status) {
  return Json{{"enabled", status.enabled}, {"running", status.running}, {"ok", status.ok},
              {"paused", status.paused},   {"error", status.error ? Json(*status.error) : Json(nullptr)},
              {"text", status.text},       {"tone", status.tone},
              {"last_sync_ms", status.last_sync_ms ? Json(*status.last_sync_ms) : Json(nullptr)}};
}

}  // namespace

Result<Json> account_dispatch(engine::Engine& engine, std::string_view method, const Json&) {
  if (std::find(kOperations.begin(), kOperations.end(), method) == kOperations.end()) {
    return fail(ErrorCode::unsupported, std::string(texts::kUnsupported));
  }
  if (auto library = service(engine); !library) return std::unexpected(library.error());
  auto& host = engine.sync_host();
  if (method == "sync.status") {
    auto status = sync_status::sync_status(engine);
    if (!status) return std::unexpected(status.error());
    return status_json(*status);
  }
  if (!host.available()) return fail(ErrorCode::unsupported, std::string(texts::kNoCloud));
  if (method == "sync.now") return Json{{"started", host.run_now()}};
  if (method == "sync.resumed") {
    host.notify_resumed();
    return Json::object();
  }
  if (method == "account.recovery.discard") {
    host.discard_recovery();
    return Json::object();
  }
  if (host.shutting_down()) return std::unexpected(CoreError::cloud("protocol", std::string(texts::kExiting)));
  // The remaining account handlers are not part of this build yet.
  return fail(ErrorCode::unsupported, std::string(texts::kNoCloud));
}

}  // namespace quorvel_mac_core::api
