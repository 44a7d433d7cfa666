/*
 * Answers one decoded request by finding its op in a fixed table and calling the handler there
 * with the shared state and the request's args. The handler's value or error body is wrapped in a
 * response that repeats the request's id. The flag beside the response tells the caller to stop
 * once it is sent, and only the shutdown op sets it.
 */
#include "quorvel_sync_gateway/dispatch.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "operations.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync/ipc/operations.hpp"

namespace quorvel_sync_gateway {

namespace ipc = quorvel_sync::ipc;

namespace {

using Handler = operations::Result (*)(State&, const operations::Args&);

// The array size has to match its list: extra rows do not compile, and missing ones leave an empty
// name with a null handler.
struct Entry {
  std::string_view name;
  Handler handler;
};

// "shutdown" is answered by `dispatch` itself: it touches nothing and only ends the loop.
constexpr std::array<Entry, 25> handlers{{
    {ipc::ops::hello, operations::hello},
    {ipc::ops::status, operations::status},
    {ipc::ops::me, operations::me},
    {ipc::ops::auth_start, operations::auth_start},
    {ipc::ops::auth_verify, operations::auth_verify},
    {ipc::ops::auth_password, operations::auth_password},
    {ipc::ops::auth_logout, operations::auth_logout},
    {ipc::ops::account_delete, operations::account_delete},
    {ipc::ops::keys_init, operations::keys_init},
    {ipc::ops::keys_unlock, operations::keys_unlock},
    {ipc::ops::keys_verify_secret, operations::keys_verify_secret},
    {ipc::ops::keys_new_recovery, operations::keys_new_recovery},
    {ipc::ops::keys_change_password, operations::keys_change_password},
    {ipc::ops::device_register, operations::device_register},
    {ipc::ops::device_attach, operations::device_attach},
    {ipc::ops::device_list, operations::device_list},
    {ipc::ops::device_rename, operations::device_rename},
    {ipc::ops::device_remove, operations::device_remove},
    {ipc::ops::space_delete, operations::space_delete},
    {ipc::ops::records_pull, operations::records_pull},
    {ipc::ops::records_push, operations::records_push},
    {ipc::ops::snapshots_list, operations::snapshots_list},
    {ipc::ops::snapshots_get, operations::snapshots_get},
    {ipc::ops::trash_list, operations::trash_list},
    {ipc::ops::update_check, operations::update_check},
}};

}  // namespace

Dispatched dispatch(State& state, const ipc::Request& request) {
  if (request.op == ipc::ops::shutdown) return {ipc::Response::success(request.id, ipc::empty_result()), true};
  for (const Entry& entry : handlers) {
    // The first equal name wins, so a second row with the same name would never run.
    if (entry.name != request.op) continue;
    auto result = entry.handler(state, request.args);
    // A handler's error ends this request only; the flag stays false and the loop goes on.
    if (!result) return {ipc::Response::failure(request.id, std::move(result.error())), false};
    return {ipc::Response::success(request.id, std::move(*result)), false};
  }
  // An op without a row gets the same error as arguments that do not decode.
  return {ipc::Response::failure(request.id, ErrorBody::protocol()), false};
}

}  // namespace quorvel_sync_gateway
