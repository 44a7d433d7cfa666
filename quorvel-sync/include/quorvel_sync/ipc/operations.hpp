/*
 * Holds the exact `op` texts of the line protocol as compile-time constants. `decode_request_line`
 * takes any string as `op`, so a name outside this list still decodes and is told apart only by
 * comparing it with these constants afterwards. Each view points at a string literal, so it stays
 * valid for the whole run. The texts travel on the wire: changing one breaks a peer that still
 * uses the old spelling.
 */
#pragma once
// The names of the 26 operations the helper serves; nothing else is an operation.

#include <string_view>

namespace quorvel_sync::ipc::ops {

inline constexpr std::string_view hello = "hello";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view shutdown = "shutdown";
inline constexpr std::string_view me = "me";
inline constexpr std::string_view auth_start = "auth.start";
inline constexpr std::string_view auth_verify = "auth.verify";
inline constexpr std::string_view auth_password = "auth.password";
inline constexpr std::string_view auth_logout = "auth.logout";
inline constexpr std::string_view account_delete = "account.delete";
inline constexpr std::string_view keys_init = "keys.init";
inline constexpr std::string_view keys_unlock = "keys.unlock";
// The constant's name turns only the dot into an underscore; the second underscore is part of the
// text itself.
inline constexpr std::string_view keys_verify_secret = "keys.verify_secret";
inline constexpr std::string_view keys_new_recovery = "keys.new_recovery";
inline constexpr std::string_view keys_change_password = "keys.change_password";
inline constexpr std::string_view device_register = "device.register";
inline constexpr std::string_view device_attach = "device.attach";
inline constexpr std::string_view device_list = "device.list";
inline constexpr std::string_view device_rename = "device.rename";
inline constexpr std::string_view device_remove = "device.remove";
inline constexpr std::string_view space_delete = "space.delete";
inline constexpr std::string_view records_pull = "records.pull";
inline constexpr std::string_view records_push = "records.push";
inline constexpr std::string_view snapshots_list = "snapshots.list";
inline constexpr std::string_view snapshots_get = "snapshots.get";
inline constexpr std::string_view trash_list = "trash.list";
inline constexpr std::string_view update_check = "update.check";

}  // namespace quorvel_sync::ipc::ops
