#pragma once
// The command library `quorvel.db`: one SQLite file holding the commands, their aliases, usage counts and the
// sync bookkeeping. A Store owns the only read-write connection to it and is used by one thread at a time
// (the library service's writer thread). Every operation answers its result or a message: a finished Chinese
// sentence of its own (see texts.hpp) or the text of the SQLite or file-system error underneath.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_core/search_index.hpp"
#include "quorvel_store/sqlite.hpp"

namespace quorvel_store {

template <class T>
using Result = std::expected<T, std::string>;

using quorvel_core::Command;
using quorvel_core::CommandUsage;

// Usage per command id; a command that was never launched has no entry.
using quorvel_core::UsageMap;

// One (id, expected revision) pair of a batch selection.
struct Selected {
  std::int64_t id = 0;
  std::int64_t revision = 0;
  friend bool operator==(const Selected&, const Selected&) = default;
};
using Selection = std::vector<Selected>;

// One pending local change for the sync runner.
struct OutboxEntry {
  std::string uid;
  std::int64_t seq = 0;
  bool deleted = false;
  bool usage_only = false;            // always false for a deletion
  std::int64_t updated_at_ms = 0;     // 0 for a deletion or when unknown
  std::optional<Command> command;     // absent for a deletion, or for a row whose command no longer exists
  std::optional<CommandUsage> usage;  // absent for a deletion or a command never launched
};

// One change the cloud accepted.
struct SyncAck {
  std::string uid;
  std::int64_t seq = 0;
  std::int64_t rev = 0;
  std::optional<std::string> body;
  bool deleted = false;
};

// The records of one sync space's chosen version, as a cloud restore binds them.
struct CloudBase {
  std::string space_id;
  std::vector<std::pair<std::string, std::int64_t>> records;  // (record identifier, revision)
};

// A sync key-value write: a value sets the key, an absent value removes it.
using KvChange = std::pair<std::string, std::optional<std::string>>;

// What the store asks of its surroundings. Tests replace members to fix the clock or fail the disk.
struct StoreEnv {
  // Nanoseconds since the Unix epoch (0 before it): stamps of upgrade copies and preflight folders.
  std::function<std::uint64_t()> now_nanos = system_now_nanos;
  // Creates a folder with its missing ancestors (the database's folder, backups/, backup targets' folders).
  std::function<std::error_code(const std::filesystem::path&)> create_directories = system_create_directories;
  // Copies one file for the preflight; an error of `no_such_file_or_directory` means the source vanished.
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> copy_file =
      system_copy_file;

  static std::uint64_t system_now_nanos();
  static std::error_code system_create_directories(const std::filesystem::path& dir);
  static std::error_code system_copy_file(const std::filesystem::path& from, const std::filesystem::path& to);
};

// Limits of a read of a file the library did not write itself.
struct SnapshotLimits {
  std::chrono::milliseconds time_limit{60'000};
};

class Store {
 public:
  Store(Store&&) noexcept = default;
  Store& operator=(Store&&) noexcept = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() = default;

  // ---- opening, checking, copying ----

  // Opens or creates the library, upgrades schema 0-4 to 5 (copying an old file to backups/ first), refuses a
  // newer schema, and runs the quick check.
  static Result<Store> open(const std::filesystem::path& path, StoreEnv env = {});
  // Read-only examination of an existing file before `open`: newer schema or damage is reported without
  // writing anything. A file with sidecars is examined on a private copy beside it, or in the system's
  // temporary folder when the library's own file system has no room for one.
  static Result<void> preflight_existing(const std::filesystem::path& path, const StoreEnv& env = {});
  // The commands of another library file (a backup or an import copy), ordered by id; the file is never
  // written. Refuses schema versions other than 1-5 and more than `max_commands` commands.
  static Result<std::vector<Command>> read_snapshot(const std::filesystem::path& path, std::uint64_t max_commands,
                                                    const SnapshotLimits& limits = {});
  // A verified, self-contained copy of the library at `target`, which must not exist yet.
  Result<void> backup(const std::filesystem::path& target);

  // ---- commands ----

  // Every command, ordered by id.
  Result<std::vector<Command>> load();
  // Stores a new command (id 0) or updates one under its revision; answers it as stored.
  Result<Command> save(const Command& command);
  Result<void> delete_command(std::int64_t id, std::int64_t revision);
  // The batches are all or nothing and answer the complete command list after the change.
  Result<std::vector<Command>> delete_batch(const Selection& selection);
  Result<std::vector<Command>> set_enabled_batch(const Selection& selection, bool enabled);
  Result<std::vector<Command>> set_category_batch(const Selection& selection, std::string_view category);
  // `time_ms`: milliseconds since the Unix epoch.
  Result<CommandUsage> record_launch(std::int64_t id, std::uint64_t time_ms);
  Result<UsageMap> load_usage();
  // Applies a review plan in one transaction; answers the complete command list after it.
  Result<std::vector<Command>> apply_review(const std::vector<Command>& expected, const std::vector<Command>& inserts,
                                            const std::vector<Command>& overwrites, bool replace_all);

  // ---- sync bookkeeping ----

  Result<std::optional<std::string>> sync_kv_get(std::string_view key);
  Result<void> sync_kv_set(const std::vector<KvChange>& changes);
  Result<std::vector<OutboxEntry>> sync_outbox(std::uint64_t max_count, bool include_usage_only);
  Result<void> sync_ack(std::string_view space_id, const std::vector<SyncAck>& acks);
  Result<std::optional<std::string>> sync_base_body(std::string_view space_id, std::string_view record_id);
  Result<std::map<std::string, std::int64_t>> sync_base_revs(std::string_view space_id);
  Result<std::map<std::int64_t, std::string>> command_uids();
  // A review plan from a cloud version; `uid_map` maps the normalised primary alias of restored commands to
  // their record identifiers.
  Result<std::vector<Command>> apply_cloud_restore(const std::vector<Command>& expected,
                                                   const std::vector<Command>& inserts,
                                                   const std::vector<Command>& overwrites, bool replace_all,
                                                   const std::map<std::string, std::string>& uid_map,
                                                   const std::optional<CloudBase>& base);

  // The store's own connection, for callers inside this module and for tests.
  Connection& connection() { return db_; }

 private:
  Store(Connection db, StoreEnv env) : db_(std::move(db)), env_(std::move(env)) {}
  static Result<void> initialize(Connection& db, std::int64_t from_version);

  Connection db_;
  StoreEnv env_;
};

// Valid selections hold 1 to 50000 distinct ids >= 1 with revisions in 1..2^63-2. Reads no database.
Result<void> validate_selection(const Selection& selection);

// Whether any of the sidecars (-wal, -shm, -journal) of `path` exists; a sidecar that is not a regular file
// (a symbolic link included) is a message.
Result<bool> sidecar_present(const std::filesystem::path& path);

// The version-aware reader of all commands on any connection to a library of schema 1 to 5.
Result<std::vector<Command>> load_commands(Connection& db);

}  // namespace quorvel_store
