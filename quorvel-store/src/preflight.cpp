// The read-only look at an existing library before it is opened for writing. A file with sidecars is examined
// on a private copy, because a read-only connection to a live WAL library would still write its -shm.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

namespace {

constexpr std::array<std::string_view, 3> sidecar_suffixes = {"-wal", "-shm", "-journal"};
constexpr int preflight_attempts = 3;

std::filesystem::path sidecar_path(const std::filesystem::path& path, std::string_view suffix) {
  return std::filesystem::path(path.native() + std::string(suffix));
}

bool regular_file_at(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);  // follows links, as the caller's path may be one
}

// Yes, no, or a message, for one sidecar.
Result<bool> one_sidecar(const std::filesystem::path& sidecar) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(sidecar, ec);
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (ec) return std::unexpected(texts::fill(texts::sidecar_metadata_failed, ec.message()));
  if (status.type() == std::filesystem::file_type::regular) return true;
  return std::unexpected(texts::fill(texts::sidecar_not_regular, sidecar.native()));
}

Result<void> examine(const std::filesystem::path& file, bool in_place) {
  // In place there is no sidecar: immutable tells SQLite nobody writes the file, so it creates none either.
  auto db = Connection::open(file_uri(file, in_place ? "immutable=1" : ""), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!db) return std::unexpected(texts::fill(texts::preflight_open_failed, db.error().message));
  if (auto set = db->set_busy_timeout(busy_timeout_ms); !set) return sql_failure(set);
  auto version = db->user_version();
  if (!version) return std::unexpected(texts::fill(texts::preflight_version_failed, version.error().message));
  if (*version > 5) return std::unexpected(std::string(texts::newer_schema));
  auto verdict = db->check("PRAGMA quick_check");
  if (!verdict) return std::unexpected(texts::fill(texts::preflight_check_failed, verdict.error().message));
  if (*verdict != "ok") return std::unexpected(texts::fill(texts::check_failed, *verdict));
  return {};
}

bool vanished(const std::error_code& ec) { return ec == std::errc::no_such_file_or_directory; }

// No room for the private copy beside the library says nothing about the library itself.
bool no_room(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device || (ec.category() == std::system_category() && ec.value() == EDQUOT);
}

// The outcome of one attempt: a final result, or nothing when a file changed under it and it was abandoned.
using Attempt = std::optional<Result<void>>;

// The private copy goes into a new folder under `base`; `out_of_room` tells a copy that failed for lack of space.
Attempt attempt(const std::filesystem::path& path, const StoreEnv& env, const std::filesystem::path& base,
                bool& out_of_room) {
  if (!regular_file_at(path)) return Result<void>{};

  std::array<bool, sidecar_suffixes.size()> present{};
  bool any = false;
  for (std::size_t i = 0; i < sidecar_suffixes.size(); ++i) {
    auto found = one_sidecar(sidecar_path(path, sidecar_suffixes[i]));
    if (!found) return Result<void>(std::unexpected(found.error()));
    present[i] = *found;
    any = any || *found;
  }
  if (!any) return examine(path, true);

  std::filesystem::path folder =
      base / (".quorvel-preflight-" + std::to_string(::getpid()) + "-" + std::to_string(env.now_nanos()));
  // Private: a copy in the system's temporary folder must not be readable by others.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const std::error_code ec(errno, std::system_category());
    out_of_room = no_room(ec);
    return Result<void>(std::unexpected(texts::fill(texts::preflight_dir_failed, ec.message())));
  }
  auto remove_folder = [&]() {
    std::error_code rm;
    std::filesystem::remove_all(folder, rm);
    return rm;
  };
  auto fail = [&](std::string message) {
    (void)remove_folder();
    return Attempt(Result<void>(std::unexpected(std::move(message))));
  };
  auto abandon = [&]() -> Attempt {
    if (auto rm = remove_folder(); rm) {
      return Result<void>(std::unexpected(texts::fill(texts::preflight_abandon_cleanup_failed, rm.message())));
    }
    return std::nullopt;
  };

  std::filesystem::path copy = folder / path.filename();
  if (auto copied = env.copy_file(path, copy); copied) {
    if (vanished(copied)) return abandon();
    out_of_room = no_room(copied);
    return fail(texts::fill(texts::preflight_copy_db_failed, copied.message()));
  }
  for (std::size_t i = 0; i < sidecar_suffixes.size(); ++i) {
    std::filesystem::path sidecar = sidecar_path(path, sidecar_suffixes[i]);
    auto found = one_sidecar(sidecar);
    if (!found) return fail(found.error());
    if (!*found) {
      if (present[i]) return abandon();
      continue;
    }
    if (auto copied = env.copy_file(sidecar, folder / sidecar.filename()); copied) {
      if (vanished(copied)) return abandon();
      out_of_room = no_room(copied);
      return fail(texts::fill(texts::preflight_copy_sidecar_failed, copied.message()));
    }
  }

  Result<void> result = examine(copy, false);
  if (auto rm = remove_folder(); rm) {
    return Result<void>(std::unexpected(texts::fill(texts::preflight_cleanup_failed, rm.message())));
  }
  return result;
}

}  // namespace

Result<bool> sidecar_present(const std::filesystem::path& path) {
  bool any = false;
  for (auto suffix : sidecar_suffixes) {
    auto found = one_sidecar(sidecar_path(path, suffix));
    if (!found) return found;
    any = any || *found;
  }
  return any;
}

Result<void> Store::preflight_existing(const std::filesystem::path& path, const StoreEnv& env) {
  for (int i = 0; i < preflight_attempts; ++i) {
    bool out_of_room = false;
    Attempt outcome = attempt(path, env, path.parent_path(), out_of_room);
    // A full data folder: the copy is made in the system's temporary folder, usually another file system.
    std::error_code ec;
    if (out_of_room) {
      const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
      if (!ec) outcome = attempt(path, env, temp, out_of_room);
    }
    if (outcome) return *outcome;
  }
  return std::unexpected(std::string(texts::preflight_unstable));
}

}  // namespace quorvel_store
