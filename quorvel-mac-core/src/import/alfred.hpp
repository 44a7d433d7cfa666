// What the Alfred launcher learned (which application the user means by a short keyword) and Alfred's own
// hotkey, read from Alfred's data folder. Alfred's files are only read: its learning database is copied with its
// sidecars into a private work folder and read there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/settings.hpp"

namespace quorvel_mac_core::alfred {

struct AlfredHabit {
  std::filesystem::path path;  // the application bundle, as Alfred stored it
  std::string keyword;         // trimmed, otherwise as typed
  std::uint32_t count = 0;
  std::uint64_t last_used_ms = 0;
};

std::filesystem::path default_alfred_dir(const std::filesystem::path& home);
bool detect(const std::filesystem::path& dir);
// `work_dir` must not exist yet: it is made private (0700) for this read once the source is found, and the
// copies in it are deleted again. Without a source nothing is created.
Result<std::vector<AlfredHabit>> read_habits(const std::filesystem::path& dir, const std::filesystem::path& work_dir);
std::optional<settings::HotkeySpec> read_hotkey(const std::filesystem::path& dir);

// The name of a fresh work folder "quorvel-alfred-…" in the system's temporary folder; nothing is created.
std::filesystem::path name_work_dir();

}  // namespace quorvel_mac_core::alfred
