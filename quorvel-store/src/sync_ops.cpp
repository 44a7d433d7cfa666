// The sync runner's view of the library: the key-value store, the outbox the triggers fill, acknowledgements,
// the per-space base, and the cloud restore that binds restored commands to their cloud records.

#include <limits>
#include <map>

#include "command_codec.hpp"
#include "internal.hpp"

namespace quorvel_store {

namespace {

// Runs a prepared statement with text parameters and collects its rows through `take`.
template <class Take>
Result<void> each_row(Connection& db, std::string_view sql, std::initializer_list<std::string_view> params, Take take) {
  // Parameters are bound in list order, so {space_id, record_id} become ?1 and ?2. `take` runs
  // once per row and must not step the statement itself. On an error it may already have seen some
  // rows, so callers discard what they collected.
  auto stmt = db.prepare(sql);
  if (!stmt) return sql_failure(stmt);
  int index = 1;
  for (auto param : params) {
    if (auto bound = stmt->bind(index++, param); !bound) return sql_failure(bound);
  }
  for (;;) {
    auto row = stmt->step();
    if (!row) return sql_failure(row);
    if (!*row) return {};
    take(*stmt);
  }
}

Result<std::optional<std::string>> optional_text(Connection& db, std::string_view sql,
                                                 std::initializer_list<std::string_view> params) {
  // Stays empty both when no row matches and when the column is NULL; callers cannot tell these
  // apart. If several rows match, the first non-null value wins.
  std::optional<std::string> value;
  auto read = each_row(db, sql, params, [&](Statement& stmt) {
    if (!value && !stmt.is_null(0)) value = stmt.text(0);
  });
  if (!read) return std::unexpected(read.error());
  return value;
}

}  // namespace

Result<std::optional<std::string>> Store::sync_kv_get(std::string_view key) {
  return optional_text(db_, "SELECT value FROM sync_kv WHERE key=?1", {key});
}

Result<void> Store::sync_kv_set(const std::vector<KvChange>& changes) {
  // The changes apply together or not at all: each early return below leaves the transaction open,
  // and its destructor rolls back. The statements are declared after it and so are finalized
  // before that rollback.
  auto tx = Transaction::begin(db_);
  if (!tx) return sql_failure(tx);
  auto set =
      db_.prepare("INSERT INTO sync_kv(key,value) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
  if (!set) return sql_failure(set);
  auto remove = db_.prepare("DELETE FROM sync_kv WHERE key=?1");
  if (!remove) return sql_failure(remove);
  for (const auto& [key, value] : changes) {
    // A change without a value deletes its key, and deleting an absent key is no error. Changes
    // run in list order, so the last one for a repeated key decides.
    Statement& stmt = value ? *set : *remove;
    SqlResult<void> done = stmt.bind(1, std::string_view(key));
    // The delete statement has only ?1, so binding a second parameter to it would fail.
    if (done && value) done = stmt.bind(2, std::string_view(*value));
    if (done) done = stmt.run();
    if (!done) return sql_failure(done);
  }
  if (auto committed = tx->commit(); !committed) return sql_failure(committed);
  return {};
}

Result<std::vector<OutboxEntry>> Store::sync_outbox(std::uint64_t max_count, bool include_usage_only) {
  // LIMIT takes a signed number and SQLite reads a negative one as no limit. The cap keeps huge
  // counts from turning negative in the cast; a max_count of 0 returns nothing.
  std::int64_t limit = static_cast<std::int64_t>(
      std::min<std::uint64_t>(max_count, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
  // The left join keeps deletion entries, whose command_sync row went away with the command.
  // Ordering by seq puts the entry whose latest change is oldest first, so a small limit does not
  // starve it. When ?1 is 1 the condition holds for every row.
  auto stmt = db_.prepare(
      "SELECT o.uid,o.seq,o.deleted,o.usage_only,s.command_id,s.updated_at_ms "
      "FROM sync_outbox o LEFT JOIN command_sync s ON s.uid=o.uid "
      "WHERE ?1 OR o.usage_only=0 ORDER BY o.seq LIMIT ?2");
  if (!stmt) return sql_failure(stmt);
  SqlResult<void> bound = stmt->bind(1, std::int64_t{include_usage_only ? 1 : 0});
  if (bound) bound = stmt->bind(2, limit);
  if (!bound) return sql_failure(bound);

  // The command id is needed only to look up the contents below and is not part of the returned
  // entry.
  struct Row {
    OutboxEntry entry;
    std::optional<std::int64_t> command_id;
  };
  std::vector<Row> rows;
  bool any_change = false;
  for (;;) {
    auto row = stmt->step();
    if (!row) return sql_failure(row);
    if (!*row) break;
    Row r;
    r.entry.uid = stmt->text(0);
    r.entry.seq = stmt->int64(1);
    r.entry.deleted = stmt->int64(2) != 0;
    r.entry.usage_only = stmt->int64(3) != 0;
    if (!stmt->is_null(4)) r.command_id = stmt->int64(4);
    r.entry.updated_at_ms = stmt->is_null(5) ? 0 : stmt->int64(5);
    // Deletions carry no contents, so a batch made up of them alone skips loading the library. A
    // single other entry causes all commands and usage to be loaded.
    any_change = any_change || !r.entry.deleted;
    rows.push_back(std::move(r));
  }

  std::map<std::int64_t, Command> commands;
  UsageMap usage;
  if (any_change) {
    auto all = load_commands(db_);
    if (!all) return std::unexpected(all.error());
    for (auto& command : *all) commands.emplace(command.id, std::move(command));
    auto loaded = load_usage();
    if (!loaded) return std::unexpected(loaded.error());
    usage = std::move(*loaded);
  }

  std::vector<OutboxEntry> entries;
  entries.reserve(rows.size());
  for (auto& [entry, command_id] : rows) {
    if (entry.deleted) {
      // Only uid and seq matter for a deletion: its time is 0, and command and usage stay empty.
      entries.push_back(OutboxEntry{std::move(entry.uid), entry.seq, true, false, 0, std::nullopt, std::nullopt});
      continue;
    }
    // A row whose command is gone has nothing to send; it comes without one, so the pass skips it and goes on
    // instead of failing on it every time.
    auto command = command_id ? commands.find(*command_id) : commands.end();
    if (command == commands.end()) {
      entries.push_back(std::move(entry));
      continue;
    }
    entry.command = command->second;
    // A command without a usage record keeps entry.usage empty, which differs from a record with a
    // count of 0.
    if (auto used = usage.find(*command_id); used != usage.end()) entry.usage = used->second;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<void> Store::sync_ack(std::string_view space_id, const std::vector<SyncAck>& acks) {
  // Dropping the outbox entries and recording the new bases commit together, so no entry
  // disappears without its base being stored.
  auto tx = Transaction::begin(db_);
  if (!tx) return sql_failure(tx);
  // The seq must match as well as the uid. If seq 7 was sent and the command changed again
  // meanwhile, its row now holds seq 9; the delete for 7 finds nothing and the newer change stays
  // queued. The base is still updated, since it describes what was acknowledged.
  auto drop = db_.prepare("DELETE FROM sync_outbox WHERE uid=?1 AND seq=?2");
  if (!drop) return sql_failure(drop);
  auto base = db_.prepare(
      "INSERT INTO sync_base(space_id,record_id,rev,body) VALUES(?1,?2,?3,?4) "
      "ON CONFLICT(space_id,record_id) DO UPDATE SET rev=excluded.rev, body=excluded.body");
  if (!base) return sql_failure(base);
  for (const SyncAck& ack : acks) {
    // The first failure skips the remaining calls and ends the whole batch. run() clears the
    // bindings, so even space_id, the same for all acks, is bound anew each time.
    SqlResult<void> done = drop->bind(1, std::string_view(ack.uid));
    if (done) done = drop->bind(2, ack.seq);
    if (done) done = drop->run();
    if (done) done = base->bind(1, space_id);
    if (done) done = base->bind(2, std::string_view(ack.uid));
    if (done) done = base->bind(3, ack.rev);
    if (done) done = base->bind(4, ack.body);
    if (done) done = base->run();
    if (!done) return sql_failure(done);
  }
  if (auto committed = tx->commit(); !committed) return sql_failure(committed);
  return {};
}

Result<std::optional<std::string>> Store::sync_base_body(std::string_view space_id, std::string_view record_id) {
  // An empty result means either no base or a base whose body is NULL; sync_base_revs lists the
  // record in the second case only.
  return optional_text(db_, "SELECT body FROM sync_base WHERE space_id=?1 AND record_id=?2", {space_id, record_id});
}

Result<std::map<std::string, std::int64_t>> Store::sync_base_revs(std::string_view space_id) {
  std::map<std::string, std::int64_t> revs;
  // The primary key on (space_id, record_id) gives each record one row per space, so no map entry
  // is overwritten.
  auto read = each_row(db_, "SELECT record_id,rev FROM sync_base WHERE space_id=?1", {space_id},
                       [&](Statement& stmt) { revs[stmt.text(0)] = stmt.int64(1); });
  if (!read) return std::unexpected(read.error());
  return revs;
}

// Maps local command ids to the uids used as record ids in sync. The uid is unique and both
// columns are non-null, so the mapping can also be inverted without loss.
Result<std::map<std::int64_t, std::string>> Store::command_uids() {
  std::map<std::int64_t, std::string> uids;
  auto read = each_row(db_, "SELECT command_id,uid FROM command_sync", {},
                       [&](Statement& stmt) { uids[stmt.int64(0)] = stmt.text(1); });
  if (!read) return std::unexpected(read.error());
  return uids;
}

}  // namespace quorvel_store
