/*
 * Answers the recovery operations by connecting the runtime's restore code to this engine. A
 * preview lists the backups from the engine's backup folder. An apply checks the chosen path,
 * restores it while holding the service slot, reopens the library into that slot, and only then
 * announces the changed commands. The engine's record of why the library failed to open is kept in
 * step with each reopening.
 */
#include "import/recovery_api.hpp"

#include <quorvel_runtime/recovery_backups.hpp>

#include "quorvel_mac_core/api.hpp"

namespace quorvel_mac_core::recovery_api {
namespace {

using nlohmann::json;
namespace recovery = quorvel_runtime::recovery;

constexpr std::string_view unsupported_operation = "当前版本不支持这个操作";

// Only a bad argument keeps its own code; every other kind becomes a database error. The runtime's
// message is passed on unchanged.
CoreError apply_error(const recovery::ApplyError& error) {
  const ErrorCode code =
      error.kind == recovery::ApplyError::Kind::invalid_argument ? ErrorCode::invalid_argument : ErrorCode::database;
  return CoreError::make(code, error.message);
}

Result<json> apply(engine::Engine& engine, const json& params) {
  auto path = api::param<std::filesystem::path>(params, "path");
  if (!path) return std::unexpected(path.error());
  const auto& dirs = engine.dirs();
  // The path comes from the request, so it is checked against the backup folder before the slot is
  // touched. The restore uses the checked candidate, not the raw path.
  auto candidate = recovery::check_chosen_backup(dirs.backups, *path);
  if (!candidate) return std::unexpected(apply_error(candidate.error()));
  // The slot's write lock is held through the whole restore and reopen, so no operation uses a library
  // while it is replaced.
  const std::string open_failure = engine.library_open_failure();
  // The earlier open failure was copied beforehand, because the reopen callback may overwrite the
  // engine's record while the restore is still running.
  auto restored = engine.with_service_slot([&](std::optional<quorvel_runtime::Service>& slot) {
    return recovery::restore_into_empty_slot(dirs.data_dir, *candidate,
                                             recovery::LibrarySlot{
                                                 [&] { return slot.has_value(); },
                                                 [&]() -> recovery::Result<void> {
                                                   // Opens the restored library with the engine's own
                                                   // folder and options.
                                                   auto service = quorvel_runtime::Service::open(
                                                       dirs.data_dir, engine.service_options());
                                                   if (!service) {
                                                     // A failed reopening leaves the slot as it was and
                                                     // records the new reason, which replaces the earlier
                                                     // one.
                                                     engine.set_library_open_failure(service.error());
                                                     return std::unexpected(service.error());
                                                   }
                                                   // The slot is filled before the failure is cleared,
                                                   // so an empty reason is not recorded ahead of a
                                                   // usable library.
                                                   slot = std::move(*service);
                                                   engine.set_library_open_failure({});
                                                   return {};
                                                 },
                                                 [&](std::string_view line) { engine.log().info(line); },
                                                 open_failure,
                                             });
  });
  if (!restored) return std::unexpected(apply_error(restored.error()));
  // Announced after the slot has been released, and only when the restore succeeded.
  engine.commands_changed();
  return recovery::apply_reply(*restored);
}

}  // namespace

Result<json> dispatch(engine::Engine& engine, std::string_view method, const json& params) {
  if (method == "recovery.preview") {
    // Passed as a callback, so the runtime sees the state of the service at the moment it asks.
    return recovery::preview_reply(engine.dirs().backups, [&] { return !engine.has_service(); });
  }
  if (method == "recovery.apply") return apply(engine, params);
  return fail(ErrorCode::unsupported, std::string(unsupported_operation));
}

}  // namespace quorvel_mac_core::recovery_api
