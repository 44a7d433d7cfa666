#pragma once
// What the writer thread answers when a change succeeded. `backup_warning` is set when the change was
// committed but the rolling copy that follows it failed; the change still counts as done.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "quorvel_core/command.hpp"

namespace quorvel_runtime {

struct SaveOutcome {
  quorvel_core::Command command;  // as stored, with the id and revision the database gave it
  std::optional<std::string> backup_warning;
};

struct DeleteOutcome {
  std::int64_t id = 0;
  std::optional<std::string> backup_warning;
};

struct BatchOutcome {
  std::filesystem::path backup;  // the "before-batch-" copy taken before the change
  std::uint64_t count = 0;       // pairs in the selection
  std::optional<std::string> backup_warning;
};

struct ExportOutcome {
  std::filesystem::path database;  // commands.db in the finished export folder
  std::filesystem::path json;      // commands.json there
  std::uint64_t count = 0;
};

namespace review {

struct ReviewOutcome {
  std::uint64_t inserted = 0;
  std::uint64_t overwritten = 0;
  std::uint64_t removed_by_replace = 0;   // with replace_all: the commands the library held before
  std::filesystem::path before_snapshot;  // the "before-review-" copy
  std::optional<std::string> backup_warning;
};

}  // namespace review
}  // namespace quorvel_runtime
