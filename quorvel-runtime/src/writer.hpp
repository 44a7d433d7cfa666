#pragma once
// What the writer thread "quorvel-store" owns and how it carries out each kind of request.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_store/backup_names.hpp"
#include "quorvel_store/store.hpp"
#include "request.hpp"
#include "request_queue.hpp"
#include "shared_index.hpp"

namespace quorvel_runtime {

struct Writer {
  quorvel_store::Store store;
  std::filesystem::path data_dir;
  std::shared_ptr<SharedIndex> index;
  std::function<void(std::string_view)> log;
  // Set when a step after a commit could not bring the index up to date; the next publication then rebuilds
  // it from the store instead of patching a list that is known to lag.
  bool index_stale = false;
  // Copies trimmed away during the current request, already out of the copies' names: unlinking a copy of a large
  // library takes the file system a while, so they are removed once the request has been answered.
  std::vector<std::filesystem::path> trimmed = {};
  // The index replaced during the current request, freed once the request has been answered.
  std::optional<quorvel_core::SearchIndex> retired_index = std::nullopt;
};

// Carries out queued requests until the queue is closed and empty; after each, removes the copies it trimmed and
// frees the index it replaced.
void run_writer(Writer& writer, RequestQueue& queue, const std::function<void()>& before_request);

void handle(Writer& writer, requests::Save& request);
void handle(Writer& writer, requests::Delete& request);
void handle(Writer& writer, requests::SetEnabled& request);
void handle(Writer& writer, requests::SetCategory& request);
void handle(Writer& writer, requests::DeleteMany& request);
void handle(Writer& writer, requests::RecordLaunch& request);
void handle(Writer& writer, requests::Export& request);
void handle(Writer& writer, requests::ApplyReview& request);
void handle(Writer& writer, requests::CloudRestore& request);
void handle(Writer& writer, requests::SyncAcknowledge& request);
void handle(Writer& writer, requests::SyncKvSet& request);
void handle(Writer& writer, requests::SyncQuery& request);

// ---- index publication after a commit: failures are logged and healed, never reported as a failed change ----

// After a save (changed) or a delete (removed): the published list patched, with freshly loaded usage.
void publish_after_change(Writer& writer, const quorvel_core::Command* changed, std::optional<std::int64_t> removed);
// After a batch or an apply: the complete list the store returned, with the usage given or, without it, freshly
// loaded.
void publish_full_list(Writer& writer, std::vector<quorvel_core::Command> commands,
                       std::optional<quorvel_store::UsageMap> usage);

// The export folder exports/<name>: built as <name>.partial, renamed when both files are complete.
std::expected<ExportOutcome, std::string> export_into(Writer& writer, const std::filesystem::path& exports,
                                                      const std::string& name);

// ---- safety and rolling copies in data_dir/backups ----

// Nanoseconds since the Unix epoch; 0 before it.
std::uint64_t now_nanos();
// A verified copy of the library in data_dir/backups, named for `kind` (rolling, before_batch or before_review)
// and stamped now_nanos.
std::expected<std::filesystem::path, std::string> backup_copy(Writer& writer, quorvel_store::CopyKind kind);
// When the copies trimmed away are unlinked: at once, or by the writer loop once the request has been answered.
enum class TrimmedCopies { remove_now, remove_after_reply };
// The rolling "commands-" copy, then trimming to the newest 20.
std::expected<void, std::string> backup_and_trim(Writer& writer, TrimmedCopies removal = TrimmedCopies::remove_now);
// One entry of a folder listing; an entry that could not be read has no path.
struct FolderEntry {
  std::filesystem::path path;
  bool readable = true;
};
using FolderLister = std::function<std::optional<std::vector<FolderEntry>>(const std::filesystem::path&)>;
// The entries of `folder`, or nothing when it cannot be listed.
std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);
// Tells whether a backup holds commands.
using HoldsCommands = std::function<bool(const std::filesystem::path&)>;
// Removes one trimmed copy; errors are ignored.
using CopyRemover = std::function<void(const std::filesystem::path&)>;
void remove_copy_now(const std::filesystem::path& copy);
// Deletes the oldest "commands-<digits>.db" copies beyond the newest 20, skipping entries that cannot be read;
// other files are never touched. With `holds_commands` (given while the library holds no command), the newest
// copy that holds commands is kept even when it is older than the newest 20.
void trim_backups(const std::filesystem::path& backups, const FolderLister& list,
                  const HoldsCommands& holds_commands = nullptr, const CopyRemover& remove = remove_copy_now);
// Unlinks the copies the writer trimmed (see `Writer::trimmed`).
void remove_trimmed_copies(Writer& writer);

}  // namespace quorvel_runtime
