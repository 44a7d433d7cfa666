/*
 * Takes a recovery key out of an engine reply; the parameters, the reply and its data are each
 * wiped right after use, before the early return that follows.
 */
#include "secret_calls.hpp"

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app::account {

EngineResult<RecoveryKey> callForRecoveryKey(const Engine& engine, std::string_view name, nlohmann::json params) {
  auto reply = engine.callJSON(name, params);
  wipe(params);
  if (!reply) return std::unexpected(reply.error());
  auto data = Engine::envelopeData(*reply);
  wipe(*reply);
  if (!data) return std::unexpected(data.error());
  auto key = json_rules::decode<RecoveryKey>(*data);
  wipe(*data);
  // The discard's own result is dropped, so the caller gets the decode error.
  if (!key) (void)engine.callOK("account.recovery.discard");
  return key;
}

}  // namespace quorvel_app::account
