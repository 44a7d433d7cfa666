/*
 * Reads learned habits and the hotkey from an Alfred data folder. For habits, the database and its
 * sidecars are copied into a new work folder, the copy's rows are folded into one entry per
 * keyword and application, and the entries are sorted by use. The copies are deleted here, but the
 * folder itself is left to the caller. The hotkey comes from the most recently changed preference
 * file. A missing source is reported as not found or as an empty optional.
 */
#include "import/alfred.hpp"

#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include <quorvel_core/normalize.hpp>

#include "engine/file_read.hpp"
#include "engine/hotkey.hpp"
#include "plist/plist_read.hpp"
#include "quorvel_mac_core/sqlite_handle.hpp"

namespace quorvel_mac_core::alfred {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view no_data = "没有找到 Alfred 的学习数据";
constexpr std::string_view damaged = "无法读取 Alfred 的学习数据，它可能已损坏";
constexpr std::string_view io_failed = "读写文件失败";
constexpr std::string_view item_prefix = "features.filecache.";
constexpr std::string_view data_volume = "/System/Volumes/Data";
// Seconds between the start of 1970 and the start of 2001, the zero point of Apple timestamps.
constexpr double apple_epoch_offset = 978307200.0;

// The link itself is examined, not its target, so a symbolic link is not accepted. A missing or
// unreadable path also gives false, because the error code keeps the call from throwing.
bool is_regular(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Converts to milliseconds since 1970: an input of 0 gives 978307200000. NaN and times at or
// before 1970 become 0.
std::uint64_t saturating_ms(double seconds_since_2001) {
  const double ms = (seconds_since_2001 + apple_epoch_offset) * 1000.0;
  if (std::isnan(ms) || ms <= 0) return 0;
  // The bound is 2^64, which a double holds exactly, unlike UINT64_MAX. Converting a double that
  // large to an integer would be undefined.
  if (ms >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(ms);
}

// The bundle path of a file-cache item, or nothing for other items.
std::optional<std::string> bundle_path(std::string item) {
  // For example, "features.filecache./System/Volumes/Data/Applications/Foo.app/" becomes
  // "/Applications/Foo.app", so both spellings of a path count as one application.
  if (!item.starts_with(item_prefix)) return std::nullopt;
  item.erase(0, item_prefix.size());
  if (item.starts_with(data_volume)) item.erase(0, data_volume.size());
  while (item.ends_with('/')) item.pop_back();
  // The lowered copy serves only the suffix test: "/Applications/Foo.APP" is accepted and returned
  // with its case unchanged.
  std::string lowered = item;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!item.starts_with('/') || !lowered.ends_with(".app")) return std::nullopt;
  return item;
}

using Pairs = std::map<std::pair<std::string, std::string>, AlfredHabit>;

struct StatementCloser {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// Counts the (keyword, path) pairs of the private copy; false for any failure to read it as Alfred's learning
// data.
bool read_rows(const fs::path& copy, Pairs& pairs) {
  sqlite::Connection db;
  // Write access lets SQLite recover the copied write-ahead log; Alfred's own file is not touched
  // by it.
  if (sqlite::Connection::open(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, db) != SQLITE_OK) return false;
  // The file comes from another program: its schema must not run functions of ours.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT item, keyword, ts FROM knowledge", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return false;
  }
  // Declared after the connection and therefore destroyed before it, so the statement is finalized
  // first on every return below.
  std::unique_ptr<sqlite3_stmt, StatementCloser> rows(raw);
  // The text is fetched before its length, because fetching may convert the value and change the
  // byte count. The explicit length keeps embedded zero bytes.
  auto text = [&](int column) -> std::optional<std::string> {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
    return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
  };
  for (;;) {
    const int step = sqlite3_step(raw);
    if (step == SQLITE_DONE) return true;
    // An error halfway through fails the whole read, and the caller then drops the pairs counted
    // so far.
    if (step != SQLITE_ROW) return false;
    // The types are taken before any value is fetched, since SQLite leaves a column's type
    // undefined after a conversion.
    const int item_type = sqlite3_column_type(raw, 0);
    const int keyword_type = sqlite3_column_type(raw, 1);
    const int ts_type = sqlite3_column_type(raw, 2);
    // A column of an unexpected type means this is not the known table layout, so the read fails.
    // NULL is tolerated and handled row by row.
    if ((item_type != SQLITE_TEXT && item_type != SQLITE_NULL) ||
        (keyword_type != SQLITE_TEXT && keyword_type != SQLITE_NULL) ||
        (ts_type != SQLITE_FLOAT && ts_type != SQLITE_INTEGER && ts_type != SQLITE_NULL)) {
      return false;
    }
    if (item_type == SQLITE_NULL || keyword_type == SQLITE_NULL) continue;
    auto path = bundle_path(*text(0));
    if (!path) continue;
    const std::string keyword(quorvel_core::trim_white_space(*text(1)));
    if (keyword.empty()) continue;
    // A row without a time still counts as a use; its 0 cannot lower the latest time already
    // found.
    const std::uint64_t ms = ts_type == SQLITE_NULL ? 0 : saturating_ms(sqlite3_column_double(raw, 2));
    // The first row of a pair creates an entry with count 0. Three rows with "te" for one
    // application thus end as a single habit with count 3 and the latest of their times.
    AlfredHabit& habit = pairs[{keyword, *path}];
    habit.keyword = keyword;
    habit.path = *path;
    if (habit.count < UINT32_MAX) ++habit.count;
    habit.last_used_ms = std::max(habit.last_used_ms, ms);
  }
}

std::unexpected<CoreError> error(ErrorCode code, std::string_view message) {
  return std::unexpected(CoreError::make(code, std::string(message)));
}

}  // namespace

fs::path default_alfred_dir(const fs::path& home) { return home / "Library/Application Support/Alfred"; }

bool detect(const fs::path& dir) { return is_regular(dir / "Databases/knowledge.alfdb"); }

Result<std::vector<AlfredHabit>> read_habits(const fs::path& dir, const fs::path& work_dir) {
  const fs::path source = dir / "Databases/knowledge.alfdb";
  if (!is_regular(source)) return error(ErrorCode::not_found, no_data);
  std::error_code ec;
  if (work_dir.has_parent_path()) fs::create_directories(work_dir.parent_path(), ec);
  // mkdir fails when the name already exists, even as a symbolic link, so the copy never lands in
  // a folder that was there before.
  if (ec || ::mkdir(work_dir.c_str(), 0700) != 0) return error(ErrorCode::io, io_failed);
  const fs::path copy = work_dir / "knowledge.alfdb";
  fs::copy_file(source, copy, ec);
  if (ec) return error(ErrorCode::io, io_failed);
  // Recent commits may exist only in the -wal file, so the main file alone could give old data. An
  // absent sidecar is normal and skipped; one that cannot be copied fails the read.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path sidecar = source.string() + suffix;
    if (!is_regular(sidecar)) continue;
    fs::copy_file(sidecar, copy.string() + suffix, ec);
    if (ec) return error(ErrorCode::io, io_failed);
  }

  Pairs pairs;
  const bool read = read_rows(copy, pairs);
  // The copies are removed before the result is judged, so a damaged database leaves none behind
  // either.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy.string() + suffix, ec);
  if (!read) return error(ErrorCode::database, damaged);

  std::vector<AlfredHabit> habits;
  habits.reserve(pairs.size());
  for (auto& [key, habit] : pairs) habits.push_back(std::move(habit));
  // Most used first, then by keyword. The map delivered the entries ordered by keyword and path,
  // and the stable sort keeps the path order for full ties.
  std::ranges::stable_sort(habits, [](const AlfredHabit& a, const AlfredHabit& b) {
    return a.count != b.count ? a.count > b.count : a.keyword < b.keyword;
  });
  return habits;
}

std::optional<settings::HotkeySpec> read_hotkey(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator listing(dir / "Alfred.alfredpreferences/preferences/local", ec);
  if (ec) return std::nullopt;
  struct Candidate {
    fs::path file;
    std::optional<fs::file_time_type> modified;
  };
  std::vector<Candidate> files;
  // Walked with error codes: a listing that fails part way gives what was read, never an exception.
  for (; listing != fs::directory_iterator(); listing.increment(ec)) {
    if (ec) break;
    const fs::path prefs = listing->path() / "hotkey/prefs.plist";
    if (!is_regular(prefs)) continue;
    std::error_code time_error;
    const auto modified = fs::last_write_time(prefs, time_error);
    files.push_back({prefs, time_error ? std::nullopt : std::optional(modified)});
  }
  // An empty time compares below any real one, so a file whose time is unreadable is chosen only
  // if no other has one. The newest file ends up at the back.
  std::ranges::stable_sort(files, [](const Candidate& a, const Candidate& b) { return a.modified < b.modified; });
  if (files.empty()) return std::nullopt;

  // Only this newest file is tried: if it is unreadable or lacks a key, no older file is
  // consulted.
  const plist::Plist owned = plist::read(files.back().file);
  const plist_t root = owned.get();
  if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  auto integer = [&](const char* key) -> std::optional<std::uint64_t> {
    plist_t node = plist_dict_get_item(root, key);
    if (!node || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    // This libplist keeps every integer as 64 unsigned bits; a negative one comes back above INT64_MAX.
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return value > static_cast<std::uint64_t>(INT64_MAX) ? 0 : value;
  };
  const auto key = integer("default.key");
  const auto mod = integer("default.mod");
  // Both values must be present, and the key code must fit 16 bits: 65535 passes, 65536 is
  // refused. A negative value has already become 0.
  if (!key || !mod || *key >= 65536) return std::nullopt;
  return settings::HotkeySpec{static_cast<std::uint16_t>(*key), hotkey::cocoa_to_carbon(*mod)};
}

fs::path name_work_dir() {
  // Separates names made by one process within the same clock reading; the process id separates
  // those of different processes.
  static std::atomic<std::uint64_t> counter{0};
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long nanos =
      since_epoch.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // Naming never fails: an unusable temporary folder shows only when the read has a source to copy.
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    // Reached when the system's temporary folder is unusable. TMPDIR is then taken unchecked, or
    // /tmp if it is unset or empty.
    const char* configured = std::getenv("TMPDIR");
    temp = configured && *configured ? fs::path(configured) : fs::path("/tmp");
  }
  return temp / ("quorvel-alfred-" + std::to_string(::getpid()) + "-" + std::to_string(nanos) + "-" +
                 std::to_string(counter.fetch_add(1)));
}

}  // namespace quorvel_mac_core::alfred
