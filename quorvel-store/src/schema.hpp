#pragma once
// The schema of the command library, version by version, and the upgrade steps between versions.

#include <cstdint>
#include <string>

#include "quorvel_store/store.hpp"

namespace quorvel_store {

inline constexpr std::int64_t current_schema_version = 5;

// Step `from` -> `from + 1` of the upgrade, inside the caller's transaction.
Result<void> run_upgrade_step(Connection& db, std::int64_t from);

// Schema step 4 -> 5: the sync bookkeeping tables, their contents for the existing commands, and the triggers.
Result<void> migrate_sync_schema(Connection& db);

// The batch that creates the eight sync triggers.
std::string sync_trigger_sql();

}  // namespace quorvel_store
