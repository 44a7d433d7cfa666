#pragma once
// A data folder for the restore tests: a library that cannot be opened (garbage over a real file, with a WAL
// beside it), real backups in backups/, and a private temporary folder so that left-over check copies show.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_runtime::testing {

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
std::string read_bytes(const std::filesystem::path& path);

// A self-contained library file with `commands` commands (aliases "cmd-0", "cmd-1", …) at `path`.
void make_library(const std::filesystem::path& path, std::size_t commands);

class RecoveryFolder {
 public:
  // `damaged_library` false leaves the data folder without quorvel.db (a few sidecars only).
  explicit RecoveryFolder(bool damaged_library = true);
  ~RecoveryFolder();
  RecoveryFolder(const RecoveryFolder&) = delete;
  RecoveryFolder& operator=(const RecoveryFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data() const { return root_ / "data"; }
  std::filesystem::path live() const { return data() / "quorvel.db"; }
  std::filesystem::path backups() const { return data() / "backups"; }
  std::filesystem::path temp() const { return root_ / "tmp"; }
  // backups/good.db with 3 commands.
  std::filesystem::path good_backup() const { return backups() / "good.db"; }

  // The damaged live files as the folder started with them.
  std::string original_live() const { return "not a database, but the user's only copy"; }
  std::string original_wal() const { return "wal bytes"; }

  // Names in the data folder, sorted, leaving out backups/ and recovery/.
  std::vector<std::string> data_names() const;
  // Incident folders under recovery/.
  std::vector<std::filesystem::path> incidents() const;
  bool private_copies_left() const;

 private:
  std::filesystem::path root_;
  std::optional<std::string> old_tmpdir_;
};

}  // namespace quorvel_runtime::testing
