// Reading every command back, from any schema version 1 to 5.

#include <map>
#include <tuple>

#include "command_codec.hpp"
#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

namespace {

struct AliasRow {
  std::int64_t ordinal;
  std::string alias;
  std::string alias_norm;
};

Result<std::map<std::int64_t, std::vector<AliasRow>>> read_alias_rows(Connection& db) {
  std::map<std::int64_t, std::vector<AliasRow>> rows;
  auto stmt = db.prepare("SELECT command_id,ordinal,alias,alias_norm FROM command_aliases ORDER BY command_id,ordinal");
  if (!stmt) return sql_failure(stmt);
  for (;;) {
    auto row = stmt->step();
    if (!row) return sql_failure(row);
    if (!*row) break;
    rows[stmt->int64(0)].push_back(AliasRow{stmt->int64(1), stmt->text(2), stmt->text(3)});
  }
  return rows;
}

// Checks the registry rows of one command against the invariants and takes its extra aliases from them.
Result<void> attach_aliases(Command& command, const std::vector<AliasRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AliasRow& row = rows[i];
    bool consistent = row.ordinal == static_cast<std::int64_t>(i) && normalize_text(row.alias) == row.alias_norm &&
                      (i != 0 || row.alias == command.alias);
    if (!consistent) return std::unexpected(std::string(texts::alias_rows_inconsistent));
    if (i > 0) command.extra_aliases.push_back(row.alias);
  }
  return {};
}

}  // namespace

Result<std::vector<Command>> load_commands(Connection& db) {
  auto version = db.user_version();
  if (!version) return sql_failure(version);
  std::string sql = "SELECT id,alias,title,target,kind,args,enabled,revision,";
  sql += *version >= 2 ? "working_dir,env" : "'','{}'";
  sql += ",";
  sql += *version >= 4 ? "category" : "''";
  sql += " FROM commands ORDER BY id";
  auto stmt = db.prepare(sql);
  if (!stmt) return sql_failure(stmt);

  std::map<std::int64_t, std::vector<AliasRow>> aliases;
  if (*version >= 4) {
    auto rows = read_alias_rows(db);
    if (!rows) return std::unexpected(rows.error());
    aliases = std::move(*rows);
  }

  std::vector<Command> commands;
  for (;;) {
    auto row = stmt->step();
    if (!row) return sql_failure(row);
    if (!*row) break;
    Command command;
    command.id = stmt->int64(0);
    command.alias = stmt->text(1);
    command.title = stmt->text(2);
    command.target = stmt->text(3);
    auto kind = decode_kind(stmt->text(4));
    if (!kind) return std::unexpected(kind.error());
    command.kind = *kind;
    auto args = decode_args(stmt->text(5));
    if (!args) return std::unexpected(args.error());
    command.args = std::move(*args);
    command.enabled = stmt->int64(6) != 0;
    command.revision = stmt->int64(7);
    command.working_dir = stmt->text(8);
    auto env = decode_env(stmt->text(9));
    if (!env) return std::unexpected(env.error());
    command.env = std::move(*env);
    command.category = stmt->text(10);

    if (*version >= 4) {
      auto entry = aliases.find(command.id);
      if (entry == aliases.end()) return std::unexpected(std::string(texts::alias_rows_missing));
      if (auto attached = attach_aliases(command, entry->second); !attached) return std::unexpected(attached.error());
      aliases.erase(entry);
    }
    if (auto invalid = validation_message(command)) return std::unexpected(*invalid);
    commands.push_back(std::move(command));
  }
  if (!aliases.empty()) return std::unexpected(std::string(texts::orphan_alias_rows));
  return commands;
}

}  // namespace quorvel_store
