#pragma once
// One engine event, decoded on the engine's thread and delivered on the main thread.

#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/sync_status.hpp"

namespace quorvel_app {

struct CatalogChanged {
  std::int64_t apps = 0;
  std::int64_t added = 0;
  std::int64_t removed = 0;
  friend bool operator==(const CatalogChanged&, const CatalogChanged&) = default;
};
struct EngineWarning {
  std::string message;
  friend bool operator==(const EngineWarning&, const EngineWarning&) = default;
};
struct CommandsChanged {
  friend bool operator==(const CommandsChanged&, const CommandsChanged&) = default;
};
struct SettingsChanged {
  friend bool operator==(const SettingsChanged&, const SettingsChanged&) = default;
};
struct AccountChanged {
  friend bool operator==(const AccountChanged&, const AccountChanged&) = default;
};
// Any "type" the front end does not know.
struct UnknownEvent {
  friend bool operator==(const UnknownEvent&, const UnknownEvent&) = default;
};

struct EngineEvent {
  std::variant<CatalogChanged, EngineWarning, SyncStatus, CommandsChanged, SettingsChanged, AccountChanged,
               UnknownEvent>
      value;

  // Throws json_rules::DecodeFailure when "type" is missing or a known type lacks a required key.
  static EngineEvent fromJson(const nlohmann::json& value);
  friend bool operator==(const EngineEvent&, const EngineEvent&) = default;
};

}  // namespace quorvel_app
