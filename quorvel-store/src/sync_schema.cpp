// The sync bookkeeping of schema 5. The triggers queue every change of a command, its aliases or its usage in
// the outbox inside the very transaction of the change, so a change and its sync entry commit together.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_store/texts.hpp"
#include "schema.hpp"

namespace quorvel_store {

namespace {

// A fresh random version-4 UUID in lower case each time it is evaluated.
constexpr std::string_view record_id_expr =
    "(SELECT lower(substr(h,1,8)||'-'||substr(h,9,4)||'-4'||substr(h,14,3)||'-'||"
    "substr('89ab',1+(abs(random())%4),1)||substr(h,18,3)||'-'||substr(h,21,12)) "
    "FROM (SELECT hex(randomblob(16)) AS h))";

// Milliseconds since the Unix epoch; 2440587.5 is the Julian day of 1970-01-01 00:00 UTC.
constexpr std::string_view clock_expr = "CAST((julianday('now')-2440587.5)*86400000 AS INTEGER)";

// The value column is text, so the counter is cast, raised and stored as text again: '9' becomes
// '10'. The row must exist: without it this changes nothing, seq_expr gives NULL, and the NOT NULL
// on seq makes the user's own change fail.
constexpr std::string_view bump_stmt =
    "UPDATE sync_kv SET value = CAST(value AS INTEGER) + 1 WHERE key = 'outbox_seq';";

// Reads the counter without raising it, so each trigger body runs bump_stmt before the upsert that
// uses this.
constexpr std::string_view seq_expr = "(SELECT CAST(value AS INTEGER) FROM sync_kv WHERE key = 'outbox_seq')";

// The outbox is keyed by uid, so repeated changes of a command collapse into one row with the
// latest seq. It has no foreign key to commands, because a deletion entry must outlive the
// command.
constexpr std::string_view create_tables_sql =
    "CREATE TABLE command_sync ("
    "command_id INTEGER PRIMARY KEY REFERENCES commands(id) ON DELETE CASCADE, "
    "uid TEXT NOT NULL UNIQUE, "
    "updated_at_ms INTEGER NOT NULL DEFAULT 0, "
    "origin TEXT NOT NULL DEFAULT 'local' CHECK(origin IN ('local','shared')));"
    "CREATE TABLE sync_kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE sync_outbox ("
    "uid TEXT PRIMARY KEY, "
    "seq INTEGER NOT NULL, "
    "deleted INTEGER NOT NULL DEFAULT 0 CHECK(deleted IN (0,1)), "
    "usage_only INTEGER NOT NULL DEFAULT 0 CHECK(usage_only IN (0,1)));"
    "CREATE TABLE sync_base ("
    "space_id TEXT NOT NULL, "
    "record_id TEXT NOT NULL, "
    "rev INTEGER NOT NULL, "
    "body TEXT, "
    "PRIMARY KEY(space_id, record_id));";

std::string cat(std::initializer_list<std::string_view> fragments) {
  std::string out;
  for (auto fragment : fragments) out += fragment;
  return out;
}

// The guard is for alias rows that go away with their command: the cascade fires the alias trigger
// after the command row is gone, and an unguarded upsert could turn the queued deletion back into
// a change. id_expr is pasted in as SQL, so it must be an expression such as NEW.id.
std::string change_upsert(std::string_view id_expr, bool guarded) {
  std::string guard = guarded ? cat({" AND EXISTS (SELECT 1 FROM commands WHERE id = ", id_expr, ")"}) : "";
  return cat({"INSERT INTO sync_outbox(uid,seq,deleted,usage_only) SELECT uid,", seq_expr,
              ",0,0 FROM command_sync WHERE command_id = ", id_expr, guard,
              " ON CONFLICT(uid) DO UPDATE SET seq=excluded.seq, deleted=0, usage_only=0;"});
}

// Queues a usage change without hiding a larger one. A new row gets usage_only 1; on conflict
// MIN(0,1) keeps 0, so a pending change of the command is still sent in full, and MIN(1,1) keeps
// 1.
std::string usage_upsert() {
  return cat({"INSERT INTO sync_outbox(uid,seq,deleted,usage_only) SELECT uid,", seq_expr,
              ",0,1 FROM command_sync WHERE command_id = NEW.command_id AND EXISTS (SELECT 1 FROM commands WHERE "
              "id = NEW.command_id) ON CONFLICT(uid) DO UPDATE SET seq=excluded.seq, deleted=0, "
              "usage_only=MIN(sync_outbox.usage_only,1);"});
}

// Finds the uid through command_sync, so it must run before the command is deleted, as the cascade
// removes that row. It overrides whatever was queued for the uid.
std::string deletion_upsert() {
  return cat({"INSERT INTO sync_outbox(uid,seq,deleted,usage_only) SELECT uid,", seq_expr,
              ",1,0 FROM command_sync WHERE command_id = OLD.id ON CONFLICT(uid) DO UPDATE SET seq=excluded.seq, "
              "deleted=1, usage_only=0;"});
}

// The body goes in unchanged, so each statement in it must bring its own semicolon.
std::string trigger(std::string_view name, std::string_view when, std::string_view body) {
  return cat({"CREATE TRIGGER ", name, " ", when, " BEGIN ", body, " END;\n"});
}

Result<void> sql_step(const SqlResult<void>& done) {
  if (!done) return std::unexpected(texts::fill(texts::sync_upgrade_failed, done.error().message));
  return {};
}

}  // namespace

// Each trigger raises the counter and then writes the outbox. Adding a command with two aliases to
// a fresh library gives seq 1, 2 and 3, yet leaves one row with seq 3. Only inserts and updates on
// commands set updated_at_ms; alias and usage changes leave it alone. Deleting a usage row has no
// trigger and queues nothing.
std::string sync_trigger_sql() {
  std::string bump(bump_stmt);
  // The insert trigger creates the command_sync row first, because the upsert takes the uid from
  // it. The alias update trigger queues both the new and the old command, so moving an alias marks
  // both; if they are the same, the second upsert writes the same values again.
  return trigger("commands_sync_ai", "AFTER INSERT ON commands",
                 cat({"INSERT INTO command_sync(command_id,uid,updated_at_ms) VALUES(NEW.id,", record_id_expr, ",",
                      clock_expr, "); ", bump, " ", change_upsert("NEW.id", false)})) +
         trigger("commands_sync_au", "AFTER UPDATE ON commands",
                 cat({"UPDATE command_sync SET updated_at_ms = ", clock_expr, " WHERE command_id = NEW.id; ", bump, " ",
                      change_upsert("NEW.id", false)})) +
         trigger("commands_sync_bd", "BEFORE DELETE ON commands", cat({bump, " ", deletion_upsert()})) +
         trigger("aliases_sync_ai", "AFTER INSERT ON command_aliases",
                 cat({bump, " ", change_upsert("NEW.command_id", true)})) +
         trigger("aliases_sync_au", "AFTER UPDATE ON command_aliases",
                 cat({bump, " ", change_upsert("NEW.command_id", true), " ", change_upsert("OLD.command_id", true)})) +
         trigger("aliases_sync_ad", "AFTER DELETE ON command_aliases",
                 cat({bump, " ", change_upsert("OLD.command_id", true)})) +
         trigger("usage_sync_ai", "AFTER INSERT ON command_usage", cat({bump, " ", usage_upsert()})) +
         trigger("usage_sync_au", "AFTER UPDATE ON command_usage", cat({bump, " ", usage_upsert()}));
}

// Existing commands receive a uid here but no outbox entry, so the upgrade itself queues nothing
// to send.
Result<void> migrate_sync_schema(Connection& db) {
  if (auto done = sql_step(db.exec(std::string(create_tables_sql))); !done) return done;

  // The ids are collected and the select is finalized before the inserts begin.
  std::vector<std::int64_t> ids;
  {
    auto select = db.prepare("SELECT id FROM commands ORDER BY id");
    if (!select) return sql_step(std::unexpected(select.error()));
    for (;;) {
      auto row = select->step();
      if (!row) return sql_step(std::unexpected(row.error()));
      if (!*row) break;
      ids.push_back(select->int64(0));
    }
  }

  // The random expression is evaluated on each run, so this one prepared statement gives every
  // command its own uid.
  auto insert = db.prepare(cat({"INSERT INTO command_sync(command_id,uid,updated_at_ms,origin) VALUES(?1,",
                                record_id_expr, ",", clock_expr, ",'local')"}));
  if (!insert) return sql_step(std::unexpected(insert.error()));
  for (std::int64_t id : ids) {
    if (auto bound = insert->bind(1, id); !bound) return sql_step(bound);
    if (auto done = sql_step(insert->run()); !done) return done;
  }

  // The counter starts at 0 and is raised before use, so the first queued change has seq 1.
  // install_id is generated once, by this step.
  if (auto done = sql_step(db.exec(cat({"INSERT INTO sync_kv(key,value) VALUES('outbox_seq','0'); "
                                        "INSERT INTO sync_kv(key,value) VALUES('install_id',",
                                        record_id_expr, ");"})));
      !done) {
    return done;
  }
  // The triggers come last, when what they rely on is in place: the counter row and a command_sync
  // row for each existing command.
  return sql_step(db.exec(sync_trigger_sql()));
}

}  // namespace quorvel_store
