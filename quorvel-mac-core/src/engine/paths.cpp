/*
 * Works out where the engine keeps its files and creates the folders for them. Resolving only
 * builds paths and leaves the disk alone, so ensure() has to run before anything is written there.
 */
#include "quorvel_mac_core/paths.hpp"

#include <cstdlib>
#include <system_error>

#include <quorvel_store/private_files.hpp>

namespace quorvel_mac_core::paths {
namespace fs = std::filesystem;

DataDirs DataDirs::resolve(Mode mode, const std::string& home, const std::optional<fs::path>& data_dir) {
  const char* folder = mode == Mode::prod ? "Quorvel" : "Quorvel-Dev";
  DataDirs dirs;
  // An explicit folder overrides both mode and home, and takes the logs inside it: /tmp/q gives
  // /tmp/q/logs and /tmp/q/mac.db.
  if (data_dir) {
    dirs.data_dir = *data_dir;
    dirs.log_dir = *data_dir / "logs";
  } else {
    dirs.data_dir = fs::path(home) / "Library/Application Support" / folder;
    dirs.log_dir = fs::path(home) / "Library/Logs" / folder;
  }
  dirs.library = dirs.data_dir / "quorvel.db";
  dirs.macdb = dirs.data_dir / "mac.db";
  dirs.settings = dirs.data_dir / "settings.json";
  dirs.backups = dirs.data_dir / "backups";
  return dirs;
}

Result<void> DataDirs::ensure() const {
  for (const fs::path* dir : {&data_dir, &backups, &log_dir}) {
    std::error_code ec = quorvel_store::create_private_directories(*dir);
    // The engine works without its copies: an unusable backups folder is the start's to report, not to fail on.
    if (dir == &backups) continue;
    // The second test also refuses a path that exists but is not a directory.
    if (ec || !fs::is_directory(*dir, ec)) return std::unexpected(CoreError::from_io());
  }
  return {};
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string("/");
}

}  // namespace quorvel_mac_core::paths
