#include "export_document.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "quorvel_core/command_json.hpp"

namespace quorvel_runtime {

std::expected<std::string, std::string> render_export_document(const std::vector<quorvel_core::Command>& commands) {
  try {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& command : commands) list.push_back(quorvel_core::command_to_json(command));
    nlohmann::json document = nlohmann::json::object();
    document["commands"] = std::move(list);
    document["format"] = "quorvel-command-export";
    document["version"] = 2;
    // Only a foreign import can have brought bytes that are not UTF-8; they are written as U+FFFD, as every other
    // encoder of commands does, so one odd text never blocks every later export.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

}  // namespace quorvel_runtime
