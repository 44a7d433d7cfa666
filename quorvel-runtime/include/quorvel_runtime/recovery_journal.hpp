#pragma once
// The journal `recovery-operation.json` of a restore of the command library: the only record, across a crash,
// of how far the replacement of `quorvel.db` got. It exists only while a replacement is under way.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "quorvel_runtime/recovery_files.hpp"

namespace quorvel_runtime::recovery {

inline constexpr std::string_view journal_file = "recovery-operation.json";
inline constexpr std::string_view live_file = "quorvel.db";

// Stages in the order a restore writes them. `rolling_back` is written before the first move of an undo, so an
// undo cut short by a crash is picked up again instead of being mistaken for a changed library.
namespace stage {
inline constexpr std::string_view prepared = "prepared";
inline constexpr std::string_view sidecars_removed = "sidecars-removed";
inline constexpr std::string_view live_displaced = "live-displaced";
inline constexpr std::string_view verified = "verified";
inline constexpr std::string_view rolling_back = "rolling-back";
}  // namespace stage

struct Journal {
  std::string stage;
  Path incident_dir;
  Path staging;
  Path displaced;
  std::uint64_t expected_count = 0;
  std::string expected_sha256;
  friend bool operator==(const Journal&, const Journal&) = default;
};

// The names one restore uses, all carrying the same stamp.
struct RestoreNames {
  Path incident_dir;
  Path incident_partial;
  Path staging;
  Path displaced;
};
RestoreNames restore_names(const Path& data_dir, std::string_view stamp);
// Whether `name` is an incident folder's name while it is filled ("incident-<stamp>.partial").
bool is_unfinished_incident_name(std::string_view name);

// What the restore and its settlement tell their surroundings: lines for the engine log, and the name of each
// durable step as it is reached (tests stop the process there to show that every point can be settled).
struct RecoveryHooks {
  std::function<void(std::string_view)> log;
  std::function<void(std::string_view)> at_step;
};

// A folder made absolute and lexically normal, so the paths a journal records compare equal to the ones a later
// open forms, however the data folder was named either time.
Path normal_folder(const Path& data_dir);

// Replaces the journal atomically and durably (through a ".partial" sibling and a rename).
Result<void> write_journal(const Path& data_dir, const Journal& journal);
// The journal's text as written: two-space indentation, keys in field order, no final line break.
Result<std::string> journal_text(const Journal& journal);
// Reads the journal's bytes; the error is the reader's own description. Unknown keys are ignored.
Result<Journal> parse_journal(std::string_view bytes);

// Accepts a journal only when its paths are those of one restore in `data_dir` and none of them is a link.
Result<void> incident_paths(const Path& data_dir, const Journal& journal);

// A stage text as messages show it: quoted, with quotes, backslashes and unprintable characters escaped.
std::string quoted_stage(std::string_view stage);

}  // namespace quorvel_runtime::recovery
