// mac.db: launch statistics, habits, hidden items, command bindings and the application cache.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quorvel_mac_core/binding.hpp"
#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/sqlite_handle.hpp"

namespace quorvel_mac_core::macdb {

inline constexpr int kSchemaVersion = 1;

// One row of the application cache, in the members' order of a catalogued application.
struct CachedApp {
  std::string key;
  std::string bundle_id;
  std::filesystem::path path;
  std::string file_stem;
  std::string title;
  std::vector<std::string> names;
  std::int64_t mtime_ns = 0;
  bool from_spotlight = false;

  friend bool operator==(const CachedApp&, const CachedApp&) = default;
};

struct ItemUsage {
  std::uint64_t launch_count = 0;
  std::uint64_t last_launch_ms = 0;
  friend bool operator==(const ItemUsage&, const ItemUsage&) = default;
};

struct Habit {
  std::string query_norm;
  std::string item_key;
  std::uint64_t hits = 0;
  std::uint64_t last_ms = 0;
};

struct HiddenItem {
  std::string item_key;
  std::string title;
  friend bool operator==(const HiddenItem&, const HiddenItem&) = default;
};

// One read-write connection, serialised by the engine's sidecar lock. Habit lookups go through a second,
// read-only connection with its own lock, so a keystroke never waits behind a whole-table write (WAL lets
// that reader see the last committed state while a writer works).
class MacDb {
 public:
  static Result<MacDb> open(const std::filesystem::path& path);
  // `open`, except that a file SQLite finds is not a database, or damaged, is kept aside with its sidecars as
  // "<path>.bad-<UTC stamp>" and replaced by the newest dated copy in `backups` that passes SQLite's integrity
  // check, or else by a new, empty one: losing the habits, hidden items and bindings must not keep the app
  // from starting. `set_aside` names the kept file, `restored_from` the copy put in its place.
  struct Replaced;
  static Result<Replaced> open_or_replace(const std::filesystem::path& path, const std::filesystem::path& backups);
  MacDb(MacDb&&) noexcept = default;
  MacDb& operator=(MacDb&&) noexcept = default;

  Result<std::optional<std::string>> meta(const std::string& key);
  Result<void> set_meta(const std::string& key, const std::string& value);

  Result<std::vector<CachedApp>> load_app_cache();
  Result<void> save_app_cache(const std::vector<CachedApp>& entries);
  Result<void> clear_app_cache();

  Result<void> record_launch(const std::string& item_key, std::uint64_t now_ms);
  Result<std::map<std::string, ItemUsage>> usage();

  Result<void> set_hidden(const std::string& item_key, const std::string& title, bool hidden, std::uint64_t now_ms);
  Result<std::vector<HiddenItem>> hidden();
  Result<std::set<std::string>> hidden_keys();

  Result<void> set_binding(std::int64_t command_id, const std::optional<command_type::Binding>& binding);
  Result<std::map<std::int64_t, command_type::Binding>> bindings();
  Result<std::optional<command_type::Binding>> binding(std::int64_t command_id);
  Result<std::uint64_t> prune_bindings(const std::set<std::int64_t>& existing_ids);

  Result<void> record_habit(const std::string& query_norm, const std::string& item_key, std::uint64_t now_ms);
  Result<std::uint64_t> import_habits(const std::vector<Habit>& habits);
  // Safe to call without the engine's sidecar lock.
  Result<std::optional<std::string>> top_habit(const std::string& query_norm);
  Result<std::uint64_t> clear_habits();

  // Online copy of the whole database; any failure is io "备份数据文件失败".
  Result<void> backup_to(const std::filesystem::path& destination);

  const std::filesystem::path& path() const { return path_; }

 private:
  MacDb() = default;
  // `damaged` tells a file that is not a database, or is corrupt, from any other failure.
  static Result<MacDb> open_checked(const std::filesystem::path& path, bool& damaged);

  std::filesystem::path path_;
  sqlite::Connection db_;
  sqlite::Connection reader_;
  std::unique_ptr<std::mutex> reader_mutex_ = std::make_unique<std::mutex>();
  // The habit lookup of every keystroke, prepared once on the reader; under reader_mutex_.
  std::unique_ptr<sqlite::Statement> habit_query_;
};

struct MacDb::Replaced {
  MacDb db;
  std::optional<std::filesystem::path> set_aside;
  std::optional<std::filesystem::path> restored_from;
};

// Times above the largest signed 64-bit value are stored as that value.
std::int64_t clamp_ms(std::uint64_t ms);

}  // namespace quorvel_mac_core::macdb

namespace quorvel_mac_core::macdb {

inline constexpr std::size_t kHabitQueryMaxChars = 16;

// The habit form of a query: normalised and trimmed once more, 1 to 16 characters; otherwise nothing.
std::optional<std::string> normalize_query(std::string_view query);

}  // namespace quorvel_mac_core::macdb
