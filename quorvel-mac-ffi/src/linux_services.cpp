/*
 * Builds the platform and search services that the engine is opened with. Resolving a bundle
 * identifier needs the engine's own catalogue, yet these parts are made before the engine exists.
 * The lookup therefore holds a slot, which qv_engine_open fills once the open has succeeded.
 */
#include "linux_services.hpp"

#include <quorvel_mac_sys/platform.hpp>
#include <quorvel_mac_sys/workspace.hpp>

#include "quorvel_mac_core/bundle.hpp"
#include "quorvel_mac_core/unified_services.hpp"

namespace quorvel_mac_ffi {

namespace core = quorvel_mac_core;

void EngineSlot::set(const std::shared_ptr<core::engine::Engine>& engine) {
  std::lock_guard lock(mutex_);
  engine_ = engine;
}

std::shared_ptr<core::engine::Engine> EngineSlot::get() const {
  std::lock_guard lock(mutex_);
  // Null before set has run and again once the engine is gone; the weak reference keeps the lookup
  // from prolonging the engine's life.
  return engine_.lock();
}

core::engine::EngineParts linux_parts(const std::shared_ptr<EngineSlot>& slot) {
  quorvel_mac_sys::PlatformTools tools;
  // The application for a bundle identifier is the one the engine's own catalogue holds.
  auto lookup = [slot](const std::string& bundle_id) -> std::optional<std::string> {
    auto engine = slot->get();
    if (!engine) return std::nullopt;
    auto entry = engine->app("app:" + bundle_id);
    if (!entry) return std::nullopt;
    return entry->path.string();
  };
  auto workspace = std::make_shared<quorvel_mac_sys::LinuxWorkspace>(tools, lookup, core::bundle::bundle_executable);
  auto platform = std::make_shared<const quorvel_mac_sys::MacPlatform>(tools, workspace);
  return core::engine::EngineParts{std::make_shared<core::engine::MacPlatformAdapter>(platform),
                                   core::search::make_search_services()};
}

}  // namespace quorvel_mac_ffi
