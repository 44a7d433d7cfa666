// Upgrade steps 0->1 to 3->4 of the command library; step 4->5 is the sync bookkeeping (sync_schema.cpp).

#include <string>
#include <tuple>
#include <vector>

#include "command_codec.hpp"
#include "quorvel_store/texts.hpp"
#include "schema.hpp"

namespace quorvel_store {

namespace {

// Turns an SqlResult into a Result by keeping the message alone, so the numeric SQLite code ends
// here.
Result<void> plain(const SqlResult<void>& done) {
  if (!done) return std::unexpected(done.error().message);
  return {};
}

// Version 3 knows no extra aliases: each command gets its primary alias registered with ordinal 0, and every
// old alias must pass today's rules, so the library can be trusted to hold no duplicate after the upgrade.
Result<void> register_existing_aliases(Connection& db) {
  // All rows are copied out first, and the inner block finalizes the select before the first
  // insert, so no read of commands is still open while command_aliases is filled.
  std::vector<std::tuple<std::int64_t, std::string, std::string>> rows;
  {
    auto select = db.prepare("SELECT id,alias,alias_norm FROM commands ORDER BY id");
    if (!select) return std::unexpected(select.error().message);
    for (;;) {
      auto row = select->step();
      if (!row) return std::unexpected(row.error().message);
      if (!*row) break;
      rows.emplace_back(select->int64(0), select->text(1), select->text(2));
    }
  }
  auto insert = db.prepare("INSERT INTO command_aliases(command_id,ordinal,alias,alias_norm) VALUES(?1,0,?2,?3)");
  if (!insert) return std::unexpected(insert.error().message);
  for (const auto& [id, alias, alias_norm] : rows) {
    // Only the alias comes from the old row. The other arguments are fixed, so a stored title or
    // target is not judged here.
    Command probe = make_command(alias, "", texts::migration_validation_target);
    if (auto invalid = validation_message(probe)) return std::unexpected(*invalid);
    // The UNIQUE constraint compares the bytes of alias_norm. A stored form that differs from what
    // normalize_text gives today would let two equal aliases stand side by side, so a mismatch
    // ends the upgrade.
    if (normalize_text(alias) != alias_norm) return std::unexpected(std::string(texts::old_alias_norm_mismatch));
    // A failed bind skips the calls after it and reaches the one check below. run() clears the
    // bindings, so each row binds all three parameters again.
    SqlResult<void> done = insert->bind(1, id);
    if (done) done = insert->bind(2, std::string_view(alias));
    if (done) done = insert->bind(3, std::string_view(alias_norm));
    if (done) done = insert->run();
    if (!done) return std::unexpected(texts::fill(texts::old_alias_conflict, done.error().message));
  }
  return {};
}

}  // namespace

// Performs one step and neither opens a transaction nor writes user_version; both are left to the
// caller. Going from 1 to 5 takes calls with 1, 2, 3 and 4 in that order, since later steps refer
// to tables and columns made by earlier ones.
Result<void> run_upgrade_step(Connection& db, std::int64_t from) {
  switch (from) {
    case 0:
      return plain(
          db.exec("CREATE TABLE commands ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "alias TEXT NOT NULL, "
                  "alias_norm TEXT NOT NULL UNIQUE COLLATE BINARY, "
                  "title TEXT NOT NULL, "
                  "target TEXT NOT NULL, "
                  "kind TEXT NOT NULL, "
                  "args TEXT NOT NULL, "
                  "enabled INTEGER NOT NULL, "
                  "revision INTEGER NOT NULL)"));
    case 1:
      // SQLite adds a NOT NULL column to a table with rows only if it has a non-null default;
      // existing commands then read as having that default.
      if (auto done = plain(db.exec("ALTER TABLE commands ADD COLUMN working_dir TEXT NOT NULL DEFAULT ''")); !done) {
        return done;
      }
      return plain(db.exec("ALTER TABLE commands ADD COLUMN env TEXT NOT NULL DEFAULT '{}'"));
    case 2:
      // The command's id is also the key here, so a command has at most one usage row. The cascade
      // removes it with the command, provided foreign keys are enabled on the connection.
      return plain(
          db.exec("CREATE TABLE command_usage ("
                  "command_id INTEGER PRIMARY KEY REFERENCES commands(id) ON DELETE CASCADE, "
                  "launch_count INTEGER NOT NULL DEFAULT 0 CHECK(launch_count >= 0), "
                  "last_launch_ms INTEGER NOT NULL DEFAULT 0 CHECK(last_launch_ms >= 0))"));
    case 3:
      // Ordinal 0 is the primary alias, which leaves 1 to 16 for extra ones. alias_norm is unique
      // across the whole table, so an extra alias cannot equal the primary alias of another
      // command.
      if (auto done = db.exec("ALTER TABLE commands ADD COLUMN category TEXT NOT NULL DEFAULT ''; "
                              "CREATE TABLE command_aliases ("
                              "command_id INTEGER NOT NULL REFERENCES commands(id) ON DELETE CASCADE, "
                              "ordinal INTEGER NOT NULL CHECK(ordinal BETWEEN 0 AND 16), "
                              "alias TEXT NOT NULL, "
                              "alias_norm TEXT NOT NULL UNIQUE COLLATE BINARY, "
                              "PRIMARY KEY(command_id,ordinal));");
          !done) {
        return std::unexpected(texts::fill(texts::alias_upgrade_failed, done.error().message));
      }
      // The sync triggers are only created in step 4, so these inserts queue nothing in an outbox.
      return register_existing_aliases(db);
    case 4: return migrate_sync_schema(db);
    // Also reached for a library that is already current: from = 5 has no step and gives an error.
    default: return std::unexpected("unsupported schema version " + std::to_string(from));
  }
}

}  // namespace quorvel_store
