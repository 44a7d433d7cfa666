/*
 * Turns the engine's JSON configuration text into an EngineConfig, or into an error message for
 * the first problem met. Syntax is checked first, then each known key's type, and the required
 * keys last. Unknown keys are ignored, and paths are taken as written, without looking at the
 * disk.
 */
#include "quorvel_mac_core/config.hpp"

#include <quorvel_core/strict_json.hpp>

namespace quorvel_mac_core::engine {
namespace {

using json = nlohmann::json;
using Error = std::unexpected<std::string>;

// Null is a success holding no value, so callers must test the outer result for an error before
// the inner one for text.
std::expected<std::optional<std::string>, std::string> optional_text(const json& value, const char* key) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) return Error(std::string(key) + " must be a string");
  return value.get<std::string>();
}

// Accepts 500 but rejects -500 and 500.0, which the JSON library stores as signed and
// floating-point numbers.
std::expected<std::uint64_t, std::string> unsigned_value(const json& value, const char* key) {
  if (!value.is_number_unsigned()) return Error(std::string(key) + " must be an unsigned integer");
  return value.get<std::uint64_t>();
}

}  // namespace

std::expected<EngineConfig, std::string> read_engine_config(std::string_view text) {
  auto parsed = quorvel_core::parse_json_strict(text);
  if (!parsed) return Error(parsed.error());
  const json& root = *parsed;
  if (!root.is_object()) return Error("configuration must be an object");

  EngineConfig config;
  // Presence is tracked apart from config, whose fields alone do not show whether a key was given.
  bool have_mode = false;
  bool have_resources = false;
  // nlohmann::json keeps object keys sorted, so of several bad values the alphabetically first is
  // reported, whatever the order in the text.
  for (const auto& [key, value] : root.items()) {
    if (key == "mode") {
      if (!value.is_string()) return Error("mode must be a string");
      const auto& mode = value.get_ref<const std::string&>();
      if (mode == "prod") {
        config.mode = Mode::prod;
      } else if (mode == "dev") {
        config.mode = Mode::dev;
      } else {
        return Error("unknown mode");
      }
      have_mode = true;
    } else if (key == "resources_dir") {
      if (!value.is_string()) return Error("resources_dir must be a string");
      config.resources_dir = value.get<std::string>();
      have_resources = true;
    } else if (key == "data_dir" || key == "alfred_dir" || key == "sync_helper") {
      auto path = optional_text(value, key.c_str());
      if (!path) return Error(path.error());
      auto& slot = key == "data_dir" ? config.data_dir : key == "alfred_dir" ? config.alfred_dir : config.sync_helper;
      // Null leaves the field as EngineConfig initialised it.
      if (*path) slot = std::filesystem::path(**path);
    } else if (key == "sync_server" || key == "computer_name") {
      auto text_value = optional_text(value, key.c_str());
      if (!text_value) return Error(text_value.error());
      (key == "sync_server" ? config.sync_server : config.computer_name) = *text_value;
    } else if (key == "no_open") {
      if (!value.is_boolean()) return Error("no_open must be a boolean");
      config.no_open = value.get<bool>();
    } else if (key == "scan_delay_ms") {
      // Null is an error here, while sync_start_delay_ms treats it as absent.
      auto delay = unsigned_value(value, "scan_delay_ms");
      if (!delay) return Error(delay.error());
      config.scan_delay_ms = *delay;
    } else if (key == "sync_start_delay_ms") {
      if (value.is_null()) continue;
      auto delay = unsigned_value(value, "sync_start_delay_ms");
      if (!delay) return Error(delay.error());
      config.sync_start_delay_ms = *delay;
    } else if (key == "roots_override") {
      if (value.is_null()) continue;
      if (!value.is_array()) return Error("roots_override must be an array");
      std::vector<std::filesystem::path> roots;
      for (const auto& root_path : value) {
        if (!root_path.is_string()) return Error("roots_override holds a non-string");
        roots.emplace_back(root_path.get<std::string>());
      }
      // An empty array still sets the override: Engine::root_status then lists no roots instead of
      // falling back to the built-in ones.
      config.roots_override = std::move(roots);
    }
  }
  if (!have_mode) return Error("mode is missing");
  if (!have_resources) return Error("resources_dir is missing");
  return config;
}

}  // namespace quorvel_mac_core::engine
