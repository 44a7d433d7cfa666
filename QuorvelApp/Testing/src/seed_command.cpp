/*
 * Saves one folder command into a data folder through an engine opened just for that, closes the
 * engine and returns the command's id. A failure to open, to call or to save comes back as error
 * text.
 */
#include "quorvel_app/desktop_testing/seed_command.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "quorvel_app/desktop_testing/program_paths.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

namespace quorvel_app::desktop_testing {

std::expected<std::int64_t, std::string> seedFolderCommand(const std::filesystem::path& dataDir,
                                                           const std::string& alias, const std::string& title,
                                                           const std::filesystem::path& target) {
  EngineOpenConfig config;
  config.mode = "dev";
  config.dataDir = dataDir.string();
  config.noOpen = true;
  config.resourcesDir = programResources().string();
  auto engine = Engine::open(config, realEngineFunctions(), std::make_shared<testing::ManualMainQueue>());
  if (!engine) return std::unexpected(engine.error().text());
  // Made only once the engine has opened, so a failed open leaves no target folder behind.
  std::filesystem::create_directories(target);
  const nlohmann::json command{{"id", 0},          {"alias", alias},  {"title", title},
                               {"target", target.string()},          {"kind", "open"},
                               {"enabled", true},  {"revision", 0},   {"command_type", "path"}};
  auto saved = (*engine)->callJSON("commands.save", nlohmann::json{{"command", command}});
  (*engine)->close();
  if (!saved) return std::unexpected(saved.error().text());
  // Malformed text yields a discarded value instead of an exception; is_object() is then false and
  // the raw text becomes the error.
  const auto reply = nlohmann::json::parse(*saved, nullptr, false);
  if (!reply.is_object() || !reply.value("ok", false)) return std::unexpected(*saved);
  // A saved command without "id" gives 0.
  return reply["data"]["command"].value("id", std::int64_t{0});
}

}  // namespace quorvel_app::desktop_testing
