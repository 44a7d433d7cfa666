/*
 * Builds the files on disk that the recovery and open tests start from, and reads back what is
 * left. RecoveryFolder makes its tree, plants the live files, stores a good backup through
 * make_library and last points TMPDIR at its own tmp folder, so temporary copies land where
 * private_copies_left can see them. TMPDIR belongs to the whole process, so folders alive at the
 * same time have to be destroyed in reverse order for the old value to come back.
 */
#include "support/recovery_fixture.hpp"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_store/store.hpp"

namespace quorvel_runtime::testing {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const fs::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void make_library(const fs::path& path, std::size_t commands) {
  // For backups/good.db the library is built in backups/good.db.work; creating that folder creates
  // backups too if needed.
  const fs::path work = path.parent_path() / (path.filename().string() + ".work");
  fs::create_directories(work);
  {
    auto store = quorvel_store::Store::open(work / "quorvel.db");
    if (!store) throw std::runtime_error(store.error());
    for (std::size_t i = 0; i < commands; ++i) {
      const std::string alias = "cmd-" + std::to_string(i);
      if (!store->save(quorvel_core::Command::create(alias, "标题 " + alias, "/Applications/Example.app")))
        throw std::runtime_error("cannot save a command");
    }
    // The library is handed over through the store's own backup, because a plain copy of
    // quorvel.db could miss commands still in a WAL beside it.
    if (auto copied = store->backup(path); !copied) throw std::runtime_error(copied.error());
  }
  fs::remove_all(work);
}

RecoveryFolder::RecoveryFolder(bool damaged_library) {
  std::string pattern = (fs::temp_directory_path() / "quorvel-recovery-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  root_ = pattern;
  fs::create_directories(backups());
  fs::create_directories(temp());
  if (damaged_library) {
    write_bytes(live(), original_live());
    write_bytes(data() / "quorvel.db-wal", original_wal());
  } else {
    write_bytes(data() / "quorvel.db-shm", "shm bytes");
  }
  make_library(good_backup(), 3);
  const char* old = std::getenv("TMPDIR");
  // Copied into a string because a later setenv may invalidate the pointer getenv returned.
  if (old) old_tmpdir_ = old;
  ::setenv("TMPDIR", temp().c_str(), 1);
}

RecoveryFolder::~RecoveryFolder() {
  if (old_tmpdir_) {
    ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::vector<std::string> RecoveryFolder::data_names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data())) {
    const std::string name = entry.path().filename().string();
    if (name != "backups" && name != "recovery") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<fs::path> RecoveryFolder::incidents() const {
  std::vector<fs::path> found;
  // No recovery folder means no incidents.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data() / "recovery", ec)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

bool RecoveryFolder::private_copies_left() const { return !fs::is_empty(temp()); }

}  // namespace quorvel_runtime::testing
