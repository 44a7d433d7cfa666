/*
 * Makes one sync pass and records how it went. upload reads the device's space and cursor from the
 * service and runs the engine over Local and the gateway; sync_once then stores the time and the
 * outcome in one batch.
 */
#include <chrono>

#include "quorvel_sync_host/client.hpp"
#include "quorvel_sync_host/runner.hpp"

namespace quorvel_sync_host::runner {

namespace engine = quorvel_sync::engine;

std::int64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0, not a negative time.
  if (since.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

namespace {

engine::Result<void> upload(SyncService& service, engine::Gateway& gateway, bool full, const engine::Warn& warn,
                            std::optional<std::string>& space_out, bool& initial_out) {
  auto space = service.kv_get("device_space_id");
  if (!space) return std::unexpected(engine::GatewayError::local(space.error()));
  if (!*space) return std::unexpected(engine::GatewayError::local(std::string(engine::texts::no_space)));
  auto cursor = service.kv_get("cursor:" + **space);
  if (!cursor) return std::unexpected(engine::GatewayError::local(cursor.error()));
  // Set only after both reads succeed; without them sync_once writes no cursor.
  space_out = **space;
  initial_out = !cursor->has_value();
  Local local(service);
  return engine::run_once(local, gateway, **space, initial_out, full, warn);
}

}  // namespace

engine::Result<void> sync_once(SyncService& service, engine::Gateway& gateway, bool full, const engine::Warn& warn,
                               const std::atomic<bool>& stopped) {
  std::optional<std::string> space;
  bool initial = false;
  auto result = upload(service, gateway, full, warn, space, initial);
  // A stopped pass leaves the stored time and error as they were.
  if (stopped) return result;
  KvPairs batch{{"last_sync_ms", std::to_string(now_ms())}};
  if (result) {
    batch.emplace_back("last_error", std::nullopt);
    // A first pass that succeeded leaves a cursor behind, so the next one is no longer initial.
    if (initial && space) batch.emplace_back("cursor:" + *space, "0");
  } else {
    batch.emplace_back("last_error", client::user_message(result.error().code, result.error().message));
  }
  (void)service.kv_set(std::move(batch));  // the pass's own outcome stands even when this write fails
  return result;
}

}  // namespace quorvel_sync_host::runner
