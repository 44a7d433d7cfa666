// Single-command writes: save, delete, launch counts, and the alias registry they keep in step.

#include <sqlite3.h>

#include <limits>
#include <unordered_set>

#include "command_codec.hpp"
#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

namespace {

// Both statements give ?1 to ?10 to the same columns, so write_command_row can bind one sequence
// for either. Moving a column in one means moving it in the other and in the binds. A new row's
// revision is the literal 1, whatever the caller passed.
constexpr std::string_view insert_command_sql =
    "INSERT INTO commands(alias,alias_norm,title,target,kind,args,enabled,revision,working_dir,env,category) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7,1,?8,?9,?10)";
// The revision in the WHERE clause is the guard against lost edits. If a caller read revision 3
// and the row has since moved to 4, no row matches. SQLite does not call that an error, so the
// caller has to look at changes().
constexpr std::string_view update_command_sql =
    "UPDATE commands SET alias=?1,alias_norm=?2,title=?3,target=?4,kind=?5,args=?6,enabled=?7,"
    "revision=revision+1,working_dir=?8,env=?9,category=?10 WHERE id=?11 AND revision=?12";

bool revision_in_range(std::int64_t revision) { return revision >= 1 && revision <= max_revision; }

}  // namespace

// Each bind runs only if the one before it succeeded, so the first error is the one returned. The
// raw SQL error is passed on instead of a message because save tells a constraint failure from the
// rest by its code. An update that matches no row still counts as success here.
SqlResult<void> write_command_row(Connection& db, const Command& command, bool insert) {
  auto stmt = db.prepare(insert ? insert_command_sql : update_command_sql);
  if (!stmt) return std::unexpected(stmt.error());
  std::string alias = trim_white(command.alias);
  SqlResult<void> bound = stmt->bind(1, std::string_view(alias));
  if (bound) bound = stmt->bind(2, std::string_view(normalize_text(alias)));
  if (bound) bound = stmt->bind(3, std::string_view(trim_white(command.title)));
  if (bound) bound = stmt->bind(4, std::string_view(trim_white(command.target)));
  if (bound) bound = stmt->bind(5, std::string_view(encode_kind(command.kind)));
  if (bound) bound = stmt->bind(6, std::string_view(encode_args(command.args)));
  if (bound) bound = stmt->bind(7, std::int64_t{command.enabled ? 1 : 0});
  if (bound) bound = stmt->bind(8, std::string_view(command.working_dir));
  if (bound) bound = stmt->bind(9, std::string_view(encode_env(command.env)));
  if (bound) bound = stmt->bind(10, std::string_view(trim_white(command.category)));
  // Only the UPDATE has ?11 and ?12. Binding them on the INSERT would fail as out of range.
  if (bound && !insert) bound = stmt->bind(11, command.id);
  if (bound && !insert) bound = stmt->bind(12, command.revision);
  if (!bound) return bound;
  return stmt->run();
}

// Replaces the command's whole alias set instead of comparing old and new, so ordinals run 0, 1, 2
// without gaps, in the order aliases() yields them. Call it inside the caller's transaction: the
// old rows are gone before the first new one is written.
Result<void> write_aliases(Connection& db, std::int64_t id, const Command& command) {
  auto clear = db.prepare("DELETE FROM command_aliases WHERE command_id=?1");
  if (!clear) return sql_failure(clear);
  if (auto done = clear->bind(1, id); !done) return sql_failure(done);
  if (auto done = clear->run(); !done) return sql_failure(done);

  auto insert = db.prepare("INSERT INTO command_aliases(command_id,ordinal,alias,alias_norm) VALUES(?1,?2,?3,?4)");
  if (!insert) return sql_failure(insert);
  std::int64_t ordinal = 0;
  for (std::string_view raw : command.aliases()) {
    std::string alias = trim_white(raw);
    SqlResult<void> done = insert->bind(1, id);
    if (done) done = insert->bind(2, ordinal++);
    if (done) done = insert->bind(3, std::string_view(alias));
    if (done) done = insert->bind(4, std::string_view(normalize_text(alias)));
    if (done) done = insert->run();
    // A constraint failure is reported with the alias being inserted, so the user learns which of
    // several names clashed.
    if (!done && done.error().code == SQLITE_CONSTRAINT) {
      return std::unexpected(texts::fill(texts::alias_taken, alias));
    }
    if (!done) return sql_failure(done);
  }
  return {};
}

// Writes the row and its aliases in one transaction and returns the command with its new id and
// revision, which the caller needs for the next save. Every return before the commit leaves the
// transaction uncommitted.
Result<Command> Store::save(const Command& input) {
  Command command = trimmed(input);
  // Id 0 means a new command, and its revision is not looked at. A positive id means an update and
  // needs a revision in range; a negative id is refused.
  if (command.id < 0 || (command.id > 0 && !revision_in_range(command.revision))) {
    return std::unexpected(std::string(texts::bad_identity));
  }
  if (auto invalid = validation_message(command)) return std::unexpected(*invalid);

  auto tx = Transaction::begin(db_);
  if (!tx) return sql_failure(tx);
  bool insert = command.id == 0;
  if (auto written = write_command_row(db_, command, insert); !written) {
    if (written.error().code == SQLITE_CONSTRAINT) return std::unexpected(std::string(texts::alias_exists));
    return sql_failure(written);
  }
  // Zero changed rows means the command was deleted or saved elsewhere since it was read. This has
  // to be asked before write_aliases, whose own statements replace the count.
  if (db_.changes() != 1) return std::unexpected(std::string(texts::stale_save));
  if (insert) {
    // Read the new id before the alias rows go in, since those inserts can replace the last rowid.
    command.id = db_.last_insert_rowid();
    command.revision = 1;
  } else {
    // Mirrors revision=revision+1 in the UPDATE, so the returned command matches the stored row
    // without reading it again.
    command.revision += 1;
  }
  if (auto aliases = write_aliases(db_, command.id, command); !aliases) return std::unexpected(aliases.error());
  if (auto done = tx->commit(); !done) return sql_failure(done);
  return command;
}

// Uses the same revision guard as save. The arguments need no range check, because a pair that no
// row has simply deletes nothing and comes back as stale_delete.
Result<void> Store::delete_command(std::int64_t id, std::int64_t revision) {
  auto tx = Transaction::begin(db_);
  if (!tx) return sql_failure(tx);
  auto stmt = db_.prepare("DELETE FROM commands WHERE id=?1 AND revision=?2");
  if (!stmt) return sql_failure(stmt);
  SqlResult<void> done = stmt->bind(1, id);
  if (done) done = stmt->bind(2, revision);
  if (done) done = stmt->run();
  if (!done) return sql_failure(done);
  if (db_.changes() != 1) return std::unexpected(std::string(texts::stale_delete));
  if (auto committed = tx->commit(); !committed) return sql_failure(committed);
  return {};
}

Result<CommandUsage> Store::record_launch(std::int64_t id, std::uint64_t time_ms) {
  // The column is a signed 64-bit integer. A larger time would turn negative in the cast below,
  // and load_usage rejects negative times as corrupt.
  if (time_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(std::string(texts::launch_time_range));
  }
  auto tx = Transaction::begin(db_);
  if (!tx) return sql_failure(tx);
  // For a deleted command the SELECT yields no row, so nothing changes and launch_of_deleted is
  // returned. The count stops at the largest 64-bit value instead of overflowing. A clock set back
  // cannot lower the last launch: with 500 stored and 300 passed in, the count rises and the time
  // stays 500.
  auto upsert = db_.prepare(
      "INSERT INTO command_usage(command_id,launch_count,last_launch_ms) "
      "SELECT ?1,1,?2 WHERE EXISTS(SELECT 1 FROM commands WHERE id=?1) "
      "ON CONFLICT(command_id) DO UPDATE SET "
      "launch_count=CASE WHEN command_usage.launch_count < 9223372036854775807 "
      "THEN command_usage.launch_count + 1 ELSE command_usage.launch_count END, "
      "last_launch_ms=MAX(command_usage.last_launch_ms,excluded.last_launch_ms)");
  if (!upsert) return sql_failure(upsert);
  SqlResult<void> done = upsert->bind(1, id);
  if (done) done = upsert->bind(2, static_cast<std::int64_t>(time_ms));
  if (done) done = upsert->run();
  if (!done) return sql_failure(done);
  if (db_.changes() != 1) return std::unexpected(std::string(texts::launch_of_deleted));

  auto read = db_.prepare("SELECT launch_count,last_launch_ms FROM command_usage WHERE command_id=?1");
  if (!read) return sql_failure(read);
  if (auto bound = read->bind(1, id); !bound) return sql_failure(bound);
  auto row = read->step();
  if (!row) return sql_failure(row);
  CommandUsage usage{*row ? read->int64(0) : 0, *row ? read->int64(1) : 0};
  // Only the first row was stepped to, so the SELECT is still open. Resetting it keeps its read
  // from outlasting the commit.
  read->reset();
  if (auto committed = tx->commit(); !committed) return sql_failure(committed);
  return usage;
}

Result<UsageMap> Store::load_usage() {
  auto stmt = db_.prepare("SELECT command_id,launch_count,last_launch_ms FROM command_usage ORDER BY command_id");
  if (!stmt) return sql_failure(stmt);
  UsageMap usage;
  for (;;) {
    auto row = stmt->step();
    if (!row) return sql_failure(row);
    if (!*row) break;
    CommandUsage entry{stmt->int64(1), stmt->int64(2)};
    // One negative value fails the whole load, so callers do not get a partial map.
    if (entry.launch_count < 0 || entry.last_launch_ms < 0) return std::unexpected(std::string(texts::usage_corrupt));
    usage[stmt->int64(0)] = entry;
  }
  return usage;
}

// Accepts 1 to 50000 pairs. Repeats are judged by id alone, so (7, 1) and (7, 2) together are
// refused although their revisions differ.
Result<void> validate_selection(const Selection& selection) {
  if (selection.empty() || selection.size() > 50000) return std::unexpected(std::string(texts::selection_size));
  std::unordered_set<std::int64_t> seen;
  seen.reserve(selection.size());
  for (const Selected& pair : selection) {
    if (pair.id < 1 || !revision_in_range(pair.revision) || !seen.insert(pair.id).second) {
      return std::unexpected(std::string(texts::selection_invalid));
    }
  }
  return {};
}

}  // namespace quorvel_store
