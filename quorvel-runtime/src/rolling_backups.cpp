// Copies of the library in data_dir/backups: safety copies before destructive changes, and the rolling
// "commands-" copies after every committed change, of which the newest 20 are kept (and, while the library
// holds no command, also the newest copy that still holds some).

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "backup_guard.hpp"
#include "quorvel_store/backup_names.hpp"
#include "writer.hpp"

namespace quorvel_runtime {
namespace {

constexpr std::size_t rolling_copies_kept = 20;

bool is_rolling_copy(const std::filesystem::path& path) {
  return quorvel_store::is_finished_copy(path.filename().native(), quorvel_store::CopyKind::rolling);
}

// A count that cannot be read counts as none, so trimming errs on the side of keeping a copy.
bool library_holds_commands(Writer& writer) {
  auto statement = writer.store.connection().prepare("SELECT EXISTS (SELECT 1 FROM commands)");
  if (!statement) return false;
  const auto row = statement->step();
  return row && *row && statement->int64(0) != 0;
}

// A trimmed copy leaves the copies' names at once by taking its discarded name, which nothing counts or offers
// and which the sweep at open removes should the process end before the writer unlinks it.
void set_aside_trimmed(Writer& writer, const std::filesystem::path& copy) {
  const std::filesystem::path discarded = quorvel_store::discarded_copy_path(copy);
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(copy, error))) return remove_copy_now(copy);
  std::filesystem::rename(copy, discarded, error);
  if (error) return remove_copy_now(copy);
  writer.trimmed.push_back(discarded);
}

}  // namespace

void remove_copy_now(const std::filesystem::path& copy) {
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
}

void remove_trimmed_copies(Writer& writer) {
  for (const std::filesystem::path& copy : writer.trimmed) remove_copy_now(copy);
  writer.trimmed.clear();
}

std::uint64_t now_nanos() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos);
}

std::expected<std::filesystem::path, std::string> backup_copy(Writer& writer, quorvel_store::CopyKind kind) {
  std::filesystem::path file = writer.data_dir / "backups" / quorvel_store::library_copy_name(kind, now_nanos());
  if (auto copied = writer.store.backup(file); !copied) return std::unexpected(copied.error());
  return file;
}

std::expected<void, std::string> backup_and_trim(Writer& writer, TrimmedCopies removal) {
  auto copied = backup_copy(writer, quorvel_store::CopyKind::rolling);
  if (!copied) return std::unexpected(copied.error());
  trim_backups(writer.data_dir / "backups", list_folder,
               library_holds_commands(writer) ? HoldsCommands() : HoldsCommands(offers_commands),
               [&](const std::filesystem::path& copy) {
                 if (removal == TrimmedCopies::remove_after_reply) return set_aside_trimmed(writer, copy);
                 remove_copy_now(copy);
               });
  return {};
}

std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<FolderEntry> entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    entries.push_back({it->path()});
  }
  // A read that failed part way ends the listing; it counts as one unreadable entry, not as the end of trimming.
  if (error) entries.push_back({{}, false});
  return entries;
}

void trim_backups(const std::filesystem::path& backups, const FolderLister& list, const HoldsCommands& holds_commands,
                  const CopyRemover& remove) {
  auto entries = list(backups);
  if (!entries) return;
  std::vector<std::filesystem::path> rolling;
  for (const FolderEntry& entry : *entries) {
    if (entry.readable && is_rolling_copy(entry.path)) rolling.push_back(entry.path);
  }
  if (rolling.size() <= rolling_copies_kept) return;
  // The stamps have the same number of digits for centuries, so byte order of the names is age order.
  std::sort(rolling.begin(), rolling.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  const std::size_t removed = rolling.size() - rolling_copies_kept;
  std::size_t kept_anyway = removed;  // none
  if (holds_commands) {
    for (std::size_t i = rolling.size(); i-- > 0;) {
      if (holds_commands(rolling[i])) {
        kept_anyway = i;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < removed; ++i) {
    if (i != kept_anyway) remove(rolling[i]);
  }
}

}  // namespace quorvel_runtime
