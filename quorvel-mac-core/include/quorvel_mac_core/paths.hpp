// The engine's folders, derived once at open from the mode, HOME and the optional data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core {

enum class Mode { prod, dev };

namespace paths {

struct DataDirs {
  std::filesystem::path data_dir;
  std::filesystem::path log_dir;
  std::filesystem::path library;   // quorvel.db
  std::filesystem::path macdb;     // mac.db
  std::filesystem::path settings;  // settings.json
  std::filesystem::path backups;

  // Touches no file.
  static DataDirs resolve(Mode mode, const std::string& home, const std::optional<std::filesystem::path>& data_dir);
  // Creates the data, backups and log folders (with parents), in that order; stops at the first failure of the
  // data or log folder. A backups folder that cannot be made is left for the start to report.
  Result<void> ensure() const;
};

// HOME as raw bytes, "/" when it is not set.
std::string home_folder();

}  // namespace paths
}  // namespace quorvel_mac_core
