#pragma once
// One decoded request to its response: the operation found by exact name, its arguments decoded, its needs
// checked, the operation run. Never fails; every failure is inside the response.

#include "quorvel_sync/ipc/frame.hpp"
#include "quorvel_sync_gateway/state.hpp"

namespace quorvel_sync_gateway {

struct Dispatched {
  quorvel_sync::ipc::Response response;
  bool shutdown = false;  // only "shutdown" sets it
};

Dispatched dispatch(State& state, const quorvel_sync::ipc::Request& request);

}  // namespace quorvel_sync_gateway
