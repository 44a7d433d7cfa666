#include <array>

#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/api_texts.hpp"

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

}  // namespace

Result<Json> account_dispatch(engine::Engine& engine, std::string_view method, const Json&) {
  if (std::find(kOperations.begin(), kOperations.end(), method) == kOperations.end()) {
    return fail(ErrorCode::unsupported, std::string(texts::kUnsupported));
  }
  if (auto library = service(engine); !library) return std::unexpected(library.error());
  if (engine.sync_host().shutting_down()) return std::unexpected(CoreError::cloud("protocol", std::string(texts::kExiting)));
  // The account handlers live with the sync host, which this build does not carry.
  return fail(ErrorCode::unsupported, std::string(texts::kNoCloud));
}

}  // namespace quorvel_mac_core::api
