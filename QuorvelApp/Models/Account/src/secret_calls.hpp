#pragma once
// Engine calls whose parameters or replies carry secrets: the parameter object is zeroed after the call, and a
// recovery key is taken out of the reply with every copy of the reply zeroed.

#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvel_app/account/account_records.hpp"
#include "quorvel_app/account/secret_string.hpp"
#include "quorvel_app/shell/engine.hpp"

namespace quorvel_app::account {

template <class R>
EngineResult<R> callWiping(const Engine& engine, std::string_view name, nlohmann::json params) {
  auto result = engine.call<R>(name, params);
  wipe(params);
  return result;
}

inline EngineResult<void> callOkWiping(const Engine& engine, std::string_view name, nlohmann::json params) {
  auto result = engine.callOK(name, params);
  wipe(params);
  return result;
}

// A reply that does not decode leaves a key pending in the engine that nobody can see: it is dropped there.
EngineResult<RecoveryKey> callForRecoveryKey(const Engine& engine, std::string_view name, nlohmann::json params);

}  // namespace quorvel_app::account
