// Reading every command back, from any schema version 1 to 5.

#include <optional>

#include "command_codec.hpp"
#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

namespace {

// The registry rows in command order, read alongside the commands so that they are never all held at once.
class AliasRows {
 public:
  static Result<AliasRows> open(Connection& db) {
    auto stmt =
        db.prepare("SELECT command_id,ordinal,alias,alias_norm FROM command_aliases ORDER BY command_id,ordinal");
    if (!stmt) return sql_failure(stmt);
    AliasRows rows(std::move(*stmt));
    if (auto first = rows.advance(); !first) return std::unexpected(first.error());
    return rows;
  }

  // Checks the rows of `command` against the invariants and takes its extra aliases from them. Rows of ids
  // passed over belong to no command; they are told apart from the first failure of a command.
  Result<void> attach(Command& command) {
    while (has_row_ && stmt_.int64(0) < command.id) {
      orphans_ = true;
      if (auto next = advance(); !next) return next;
    }
    std::int64_t ordinal = 0;
    for (; has_row_ && stmt_.int64(0) == command.id; ++ordinal) {
      const std::string alias = stmt_.text(2);
      bool consistent = stmt_.int64(1) == ordinal && normalize_text(alias) == stmt_.text(3) &&
                        (ordinal != 0 || alias == command.alias);
      if (!consistent) return std::unexpected(std::string(texts::alias_rows_inconsistent));
      if (ordinal > 0) command.extra_aliases.push_back(alias);
      if (auto next = advance(); !next) return next;
    }
    if (ordinal == 0) return std::unexpected(std::string(texts::alias_rows_missing));
    return {};
  }

  // Rows left after the last command, or passed over, belong to no command.
  bool orphans() const { return orphans_ || has_row_; }

 private:
  explicit AliasRows(Statement stmt) : stmt_(std::move(stmt)) {}

  Result<void> advance() {
    auto row = stmt_.step();
    if (!row) return sql_failure(row);
    has_row_ = *row;
    return {};
  }

  Statement stmt_;
  bool has_row_ = false;
  bool orphans_ = false;
};

Result<std::size_t> command_count(Connection& db) {
  auto stmt = db.prepare("SELECT count(*) FROM commands");
  if (!stmt) return sql_failure(stmt);
  auto row = stmt->step();
  if (!row) return sql_failure(row);
  return *row ? static_cast<std::size_t>(stmt->int64(0)) : 0;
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

  std::optional<AliasRows> aliases;
  if (*version >= 4) {
    auto rows = AliasRows::open(db);
    if (!rows) return std::unexpected(rows.error());
    aliases.emplace(std::move(*rows));
  }

  auto count = command_count(db);
  if (!count) return std::unexpected(count.error());
  std::vector<Command> commands;
  commands.reserve(*count);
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

    if (aliases) {
      if (auto attached = aliases->attach(command); !attached) return std::unexpected(attached.error());
    }
    if (auto invalid = validation_message(command)) return std::unexpected(*invalid);
    commands.push_back(std::move(command));
  }
  if (aliases && aliases->orphans()) return std::unexpected(std::string(texts::orphan_alias_rows));
  return commands;
}

}  // namespace quorvel_store
