/*
 * Plain value records for two engine answers, each built by its static `fromJson` and compared
 * member by member.
 */
#pragma once
// The answers of "engine.info" and "catalog.status".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_app {

struct EngineInfo {
  std::string version;
  std::string mode;
  std::string dataDir;
  std::int64_t apps = 0;
  std::int64_t commands = 0;
  std::optional<std::int64_t> lastScanMs;
  std::string commandsStatus;  // "ok", or "needs_recovery" when the command library cannot be opened
  // Three states: absent differs from false, and testing the optional itself tells only whether a
  // value is present.
  std::optional<bool> syncAvailable;
  std::optional<bool> syncEnabled;

  // Exact match only: any other text, including the empty default, means no recovery.
  bool needsRecovery() const { return commandsStatus == "needs_recovery"; }
  static EngineInfo fromJson(const nlohmann::json& value);
  friend bool operator==(const EngineInfo&, const EngineInfo&) = default;
};

struct RootStatus {
  std::string path;
  bool exists = false;
  bool builtin = false;
  bool enabled = false;

  static RootStatus fromJson(const nlohmann::json& value);
  friend bool operator==(const RootStatus&, const RootStatus&) = default;
};

struct CatalogStatus {
  std::int64_t apps = 0;
  // Order matters for equality: the same roots in another order make two statuses unequal.
  std::vector<RootStatus> roots;
  std::optional<std::int64_t> lastScanMs;
  bool scanning = false;

  static CatalogStatus fromJson(const nlohmann::json& value);
  friend bool operator==(const CatalogStatus&, const CatalogStatus&) = default;
};

}  // namespace quorvel_app
