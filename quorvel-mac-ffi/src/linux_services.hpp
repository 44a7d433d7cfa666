// The parts the engine is opened with on this system: the Linux stand-in platform (processes, the open tool,
// the workspace) and the unified search over applications, system items, Shortcuts and commands.
#pragma once

#include <memory>

#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_ffi {

// Answers bundle identifiers from the engine's own catalogue once the engine exists.
class EngineSlot {
 public:
  void set(const std::shared_ptr<quorvel_mac_core::engine::Engine>& engine);
  std::shared_ptr<quorvel_mac_core::engine::Engine> get() const;

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<quorvel_mac_core::engine::Engine> engine_;
};

quorvel_mac_core::engine::EngineParts linux_parts(const std::shared_ptr<EngineSlot>& slot);

}  // namespace quorvel_mac_ffi
