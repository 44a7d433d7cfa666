// Changes of many commands at once: the three batches over a selection and the review plan. Each is one
// transaction that either commits entirely or leaves the library as it was.

#include "command_codec.hpp"
#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

namespace {

// The SQL must number the revision parameter directly after the id, since `run_batch` binds them
// at consecutive indexes. `stale_message` is the answer when a pair matches no row.
struct BatchStatement {
  std::string_view sql;
  std::string_view stale_message;
};

// `bind_change` binds the statement's leading value (if any) and answers the index of the id parameter.
template <class BindChange>
Result<std::vector<Command>> run_batch(Connection& db, const Selection& selection, const BatchStatement& batch,
                                       BindChange bind_change) {
  // Checked before the write lock is taken. Distinct ids matter to the loop below: a repeated pair
  // would miss its row the second time, since the first pass has deleted it or raised its
  // revision.
  if (auto valid = validate_selection(selection); !valid) return std::unexpected(valid.error());
  auto tx = Transaction::begin(db);
  if (!tx) return sql_failure(tx);
  // Declared after `tx`, so on an early return the statement is closed before the transaction
  // rolls back.
  auto stmt = db.prepare(batch.sql);
  if (!stmt) return sql_failure(stmt);
  for (const Selected& pair : selection) {
    auto first = bind_change(*stmt);
    if (!first) return sql_failure(first);
    SqlResult<void> done = stmt->bind(*first, pair.id);
    if (done) done = stmt->bind(*first + 1, pair.revision);
    if (done) done = stmt->run();
    if (!done) return sql_failure(done);
    // Zero means the id is gone or its revision has moved on; returning here also undoes the pairs
    // already handled. SQLite leaves rows changed by triggers or foreign-key actions out of this
    // count, so 1 stands for the command itself.
    if (db.changes() != 1) return std::unexpected(std::string(batch.stale_message));
  }
  // Read before the commit: the connection sees its own changes, and a list that cannot be loaded
  // rolls the batch back instead of reporting an error after it was saved.
  auto commands = load_commands(db);
  if (!commands) return commands;
  if (auto committed = tx->commit(); !committed) return sql_failure(committed);
  return commands;
}

// `body` must work on the same `db`, or its writes fall outside this transaction. Only its success
// is looked at; a value such as the ids from `write_plan` is dropped.
Result<std::vector<Command>> in_transaction(Connection& db, const auto& body) {
  auto tx = Transaction::begin(db);
  if (!tx) return sql_failure(tx);
  if (auto done = body(); !done) return std::unexpected(done.error());
  auto commands = load_commands(db);
  if (!commands) return commands;
  if (auto committed = tx->commit(); !committed) return sql_failure(committed);
  return commands;
}

}  // namespace

Result<std::vector<Command>> Store::delete_batch(const Selection& selection) {
  return run_batch(db_, selection, {"DELETE FROM commands WHERE id=?1 AND revision=?2", texts::stale_delete_batch},
                   [](Statement&) -> SqlResult<int> { return 1; });
}

// The revision rises even for a command already in the wanted state: the pair (7, 3) leaves
// command 7 at revision 4, so a caller has to take new revisions from the returned list. The
// highest valid revision, 2^63-2, still leaves room for the increment.
Result<std::vector<Command>> Store::set_enabled_batch(const Selection& selection, bool enabled) {
  return run_batch(
      db_, selection,
      {"UPDATE commands SET enabled=?1,revision=revision+1 WHERE id=?2 AND revision=?3", texts::stale_enabled_batch},
      [enabled](Statement& stmt) -> SqlResult<int> {
        if (auto bound = stmt.bind(1, std::int64_t{enabled ? 1 : 0}); !bound) {
          return std::unexpected(bound.error());
        }
        return 2;
      });
}

Result<std::vector<Command>> Store::set_category_batch(const Selection& selection, std::string_view category) {
  // `run_batch` validates again; doing it here first makes a bad selection win over a bad category
  // when both are wrong.
  if (auto valid = validate_selection(selection); !valid) return std::unexpected(valid.error());
  if (auto invalid = category_message(category)) return std::unexpected(*invalid);
  // The lambda holds a reference to this string and binds a view of it for each pair, so it has to
  // outlive the `run_batch` call.
  std::string stored = trim_white(category);
  return run_batch(
      db_, selection,
      {"UPDATE commands SET category=?1,revision=revision+1 WHERE id=?2 AND revision=?3", texts::stale_category_batch},
      [&stored](Statement& stmt) -> SqlResult<int> {
        if (auto bound = stmt.bind(1, std::string_view(stored)); !bound) {
          return std::unexpected(bound.error());
        }
        return 2;
      });
}

// Neither begins nor commits, so it must run inside the caller's write transaction; without one,
// an error half-way would leave the earlier steps in place. The answered ids follow the order of
// `inserts`: `ids[i]` belongs to `inserts[i]`.
Result<std::vector<std::int64_t>> write_plan(Connection& db, const std::vector<Command>& expected,
                                             const std::vector<Command>& inserts,
                                             const std::vector<Command>& overwrites, bool replace_all) {
  if (replace_all && !overwrites.empty()) return std::unexpected(std::string(texts::replace_all_with_overwrites));
  auto current = load_commands(db);
  if (!current) return std::unexpected(current.error());
  // Compares whole commands and their order, not just ids, so `expected` has to be sorted by id as
  // `load_commands` returns it. Under the write lock, no other connection can change the list
  // between this test and the writes.
  if (*current != expected) return std::unexpected(std::string(texts::library_changed));
  // Comes after the comparison, so a full replacement deletes only a list the caller has seen.
  if (replace_all) {
    if (auto cleared = db.exec("DELETE FROM commands"); !cleared) return sql_failure(cleared);
  }

  for (const Command& command : overwrites) {
    if (auto invalid = validation_message(command)) return std::unexpected(*invalid);
    auto stale = [&] { return std::unexpected(texts::fill(texts::overwrite_stale, command.alias)); };
    // A revision outside 1 to `max_revision` is answered as stale before any row is touched.
    if (command.id < 1 || command.revision < 1 || command.revision > max_revision) return stale();
    if (auto written = write_command_row(db, command, false); !written) return sql_failure(written);
    // Must directly follow the row write, because statements run by `write_aliases` would replace
    // the count.
    if (db.changes() != 1) return stale();
    if (auto aliases = write_aliases(db, command.id, command); !aliases) return std::unexpected(aliases.error());
  }

  std::vector<std::int64_t> ids;
  ids.reserve(inserts.size());
  for (const Command& command : inserts) {
    if (auto invalid = validation_message(command)) return std::unexpected(*invalid);
    if (auto written = write_command_row(db, command, true); !written) return sql_failure(written);
    // Taken before `write_aliases`, whose own inserts could move the last row id. The id inside
    // `command` is not used for the aliases.
    std::int64_t id = db.last_insert_rowid();
    if (auto aliases = write_aliases(db, id, command); !aliases) return std::unexpected(aliases.error());
    ids.push_back(id);
  }
  return ids;
}

Result<std::vector<Command>> Store::apply_review(const std::vector<Command>& expected,
                                                 const std::vector<Command>& inserts,
                                                 const std::vector<Command>& overwrites, bool replace_all) {
  auto applied = in_transaction(db_, [&] { return write_plan(db_, expected, inserts, overwrites, replace_all); });
  // Covers every failure on the way, from taking the lock to the commit, since in each case the
  // transaction has not been committed.
  if (!applied) return std::unexpected(texts::fill(texts::nothing_written, applied.error()));
  return applied;
}

}  // namespace quorvel_store
