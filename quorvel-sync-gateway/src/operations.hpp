#pragma once
// The handlers of the helper's operations. Each takes the state and the request's `args` and gives the result
// value or the error body; the dispatch picks one by name.

#include <nlohmann/json.hpp>

#include "quorvel_sync_gateway/state.hpp"

namespace quorvel_sync_gateway::operations {

using Args = nlohmann::json;
using Result = OpResult<nlohmann::json>;

// Session and account.
Result hello(State& state, const Args& args);
Result status(State& state, const Args& args);
Result me(State& state, const Args& args);
Result auth_start(State& state, const Args& args);
Result auth_verify(State& state, const Args& args);
Result auth_password(State& state, const Args& args);
Result auth_logout(State& state, const Args& args);
Result account_delete(State& state, const Args& args);

// Keys.
Result keys_init(State& state, const Args& args);
Result keys_unlock(State& state, const Args& args);
Result keys_verify_secret(State& state, const Args& args);
Result keys_new_recovery(State& state, const Args& args);
Result keys_change_password(State& state, const Args& args);

// Devices and spaces.
Result device_register(State& state, const Args& args);
Result device_attach(State& state, const Args& args);
Result device_list(State& state, const Args& args);
Result device_rename(State& state, const Args& args);
Result device_remove(State& state, const Args& args);
Result space_delete(State& state, const Args& args);

// Records, snapshots, trash.
Result records_pull(State& state, const Args& args);
Result records_push(State& state, const Args& args);
Result snapshots_list(State& state, const Args& args);
Result snapshots_get(State& state, const Args& args);
Result trash_list(State& state, const Args& args);

// Update check.
Result update_check(State& state, const Args& args);

}  // namespace quorvel_sync_gateway::operations
