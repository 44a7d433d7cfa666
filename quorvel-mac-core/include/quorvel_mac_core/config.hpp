// The engine configuration the host hands to qv_engine_open.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_mac_core/paths.hpp"

namespace quorvel_mac_core::engine {

struct EngineConfig {
  Mode mode = Mode::dev;
  std::optional<std::filesystem::path> data_dir;
  bool no_open = false;
  std::filesystem::path resources_dir;
  std::optional<std::filesystem::path> alfred_dir;
  std::optional<std::vector<std::filesystem::path>> roots_override;
  std::uint64_t scan_delay_ms = 0;
  std::optional<std::filesystem::path> sync_helper;
  std::optional<std::string> sync_server;
  std::optional<std::string> computer_name;
  std::optional<std::uint64_t> sync_start_delay_ms;  // none means 5000
};

// Reads the configuration text. The error is an English description for tests and logs only; the boundary
// answers its own fixed sentence.
std::expected<EngineConfig, std::string> read_engine_config(std::string_view text);

}  // namespace quorvel_mac_core::engine
