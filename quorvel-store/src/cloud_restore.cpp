// Applying a version restored from the cloud: the review plan's writes, then the restored commands take the
// record identifiers they have in the cloud, and the chosen version's records become the space's base.

#include "command_codec.hpp"
#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

namespace {

// Texts take ?1, ?2 and so on in list order, and the number takes the place after the last text:
// two texts and a number fill ?1, ?2 and ?3. Number the placeholders in the SQL to match. The
// first failed bind is returned and the statement does not run.
SqlResult<void> run_with(Connection& db, std::string_view sql, std::initializer_list<std::string_view> texts,
                         std::optional<std::int64_t> number = std::nullopt) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 1;
  for (auto text : texts) {
    if (auto bound = stmt->bind(index++, text); !bound) return bound;
  }
  if (number) {
    if (auto bound = stmt->bind(index, *number); !bound) return bound;
  }
  return stmt->run();
}

// Gives the freshly inserted command `id` the record identifier `uid`, moving its pending change there.
Result<void> bind_to_record(Connection& db, std::int64_t id, const std::string& uid) {
  auto current = db.prepare("SELECT uid FROM command_sync WHERE command_id=?1");
  if (!current) return sql_failure(current);
  if (auto bound = current->bind(1, id); !bound) return sql_failure(bound);
  auto row = current->step();
  if (!row) return sql_failure(row);
  // Copied out before the reset below, because SQLite keeps a column's text only until the
  // statement is stepped or reset. Without a row, the former identifier is empty.
  std::string former = *row ? current->text(0) : std::string();
  current->reset();
  if (*row && former == uid) return {};

  auto rebind = db.prepare("UPDATE command_sync SET uid=?1 WHERE command_id=?2");
  if (!rebind) return sql_failure(rebind);
  SqlResult<void> done = rebind->bind(1, std::string_view(uid));
  if (done) done = rebind->bind(2, id);
  if (done) done = rebind->run();
  // A failed bind or update arrives here in `done`. It is returned before sync_outbox is touched.
  if (!done) return std::unexpected(texts::fill(texts::cloud_uid_duplicate, done.error().message));

  // An identifier has at most one outbox row, so whatever waits under `uid` must go before the
  // command's own row can take that name. If command 7 moves from "a" to "b", the row "b" is
  // deleted, then "a" is renamed "b" and keeps its seq and flags.
  if (auto dropped = run_with(db, "DELETE FROM sync_outbox WHERE uid=?1", {uid}); !dropped) return sql_failure(dropped);
  if (auto moved = run_with(db, "UPDATE sync_outbox SET uid=?1 WHERE uid=?2", {uid, former}); !moved) {
    return sql_failure(moved);
  }
  return {};
}

// Replaces the whole base of the space; a base without records leaves it empty. Runs inside the
// caller's transaction, and only after bind_to_record, because it reads command_sync to learn
// which records still have a command.
Result<void> bind_base(Connection& db, const CloudBase& base) {
  if (auto cleared = run_with(db, "DELETE FROM sync_base WHERE space_id=?1", {base.space_id}); !cleared) {
    return sql_failure(cleared);
  }
  for (const auto& [record, rev] : base.records) {
    // Only the revision is stored with the record; the body is left NULL.
    if (auto inserted = run_with(db, "INSERT INTO sync_base(space_id,record_id,rev,body) VALUES(?1,?2,?3,NULL)",
                                 {base.space_id, record}, rev);
        !inserted) {
      return std::unexpected(texts::fill(texts::cloud_base_failed, inserted.error().message));
    }
    auto exists = db.prepare("SELECT EXISTS(SELECT 1 FROM command_sync WHERE uid=?1)");
    if (!exists) return sql_failure(exists);
    if (auto bound = exists->bind(1, std::string_view(record)); !bound) return sql_failure(bound);
    auto row = exists->step();
    if (!row) return sql_failure(row);
    // A command still carries this record, so no deletion is queued.
    if (*row && exists->int64(0) != 0) continue;

    // A record of the chosen version that no command carries any more: the cloud must delete it too.
    if (auto bumped = db.exec("UPDATE sync_kv SET value = CAST(value AS INTEGER) + 1 WHERE key = 'outbox_seq'");
        !bumped) {
      return sql_failure(bumped);
    }
    // The bound 1 fills `deleted`. A change already waiting for this record is turned into the
    // deletion under the new seq, and its usage_only mark is cleared.
    if (auto queued = run_with(db,
                               "INSERT INTO sync_outbox(uid,seq,deleted,usage_only) VALUES(?1,"
                               "(SELECT CAST(value AS INTEGER) FROM sync_kv WHERE key='outbox_seq'),?2,0) "
                               "ON CONFLICT(uid) DO UPDATE SET seq=excluded.seq, deleted=excluded.deleted, "
                               "usage_only=0",
                               {record}, 1);
        !queued) {
      return sql_failure(queued);
    }
  }
  return {};
}

}  // namespace

Result<std::vector<Command>> Store::apply_cloud_restore(const std::vector<Command>& expected,
                                                        const std::vector<Command>& inserts,
                                                        const std::vector<Command>& overwrites, bool replace_all,
                                                        const std::map<std::string, std::string>& uid_map,
                                                        const std::optional<CloudBase>& base) {
  // Every early return inside the lambda leaves before the commit and passes through the one place
  // below that adds the nothing_written text.
  auto restore = [&]() -> Result<std::vector<Command>> {
    auto tx = Transaction::begin(db_);
    if (!tx) return sql_failure(tx);
    auto ids = write_plan(db_, expected, inserts, overwrites, replace_all);
    if (!ids) return std::unexpected(ids.error());
    for (std::size_t i = 0; i < inserts.size(); ++i) {
      // The keys of uid_map are looked up in normalized form, so the alias is normalized first. An
      // insert without an entry keeps the identifier it already has; overwrites are not looked up
      // at all.
      auto entry = uid_map.find(normalize_text(inserts[i].alias));
      if (entry == uid_map.end()) continue;
      // write_plan returns the ids in the order of `inserts`, so the same index names the same
      // command.
      if (auto bound = bind_to_record(db_, (*ids)[i], entry->second); !bound) return std::unexpected(bound.error());
    }
    // Done after the loop above: before it, a restored command would not yet carry its cloud
    // record, and bind_base would queue that record for deletion.
    if (base) {
      if (auto bound = bind_base(db_, *base); !bound) return std::unexpected(bound.error());
    }
    // Read back before the commit, so a row that load_commands rejects fails the restore while
    // nothing is committed yet.
    auto commands = load_commands(db_);
    if (!commands) return commands;
    if (auto committed = tx->commit(); !committed) return sql_failure(committed);
    return commands;
  };
  auto restored = restore();
  if (!restored) return std::unexpected(texts::fill(texts::nothing_written, restored.error()));
  return restored;
}

}  // namespace quorvel_store
