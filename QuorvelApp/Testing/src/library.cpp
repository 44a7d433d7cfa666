/*
 * Prepares and reads a command library by opening the engine on a data folder, without running the
 * program itself. seedFolderCommand() and libraryCommands() both go through callOnce(), which
 * opens, calls and closes in one go, and they pass its error text on. writeCommandExport() needs
 * no engine: it writes the JSON of an export file directly.
 */
#include "quorvel_app/desktop_testing/library.hpp"

#include <fstream>
#include <memory>

#include "quorvel_app/desktop_testing/program_paths.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

namespace quorvel_app::desktop_testing {

namespace {

// Opens the engine on `dataDir`, answers what `method` replied with `params` ("data" of a reply that is "ok"),
// and closes the engine again, so that the program can take the folder afterwards.
std::expected<nlohmann::json, std::string> callOnce(const std::filesystem::path& dataDir, const std::string& method,
                                                    const nlohmann::json& params) {
  EngineOpenConfig config;
  config.mode = "dev";
  config.dataDir = dataDir.string();
  config.noOpen = true;
  config.resourcesDir = programResources().string();
  auto engine = Engine::open(config, realEngineFunctions(), std::make_shared<testing::ManualMainQueue>());
  if (!engine) return std::unexpected(engine.error().text());
  // The engine is closed before the reply is judged, so a refused call also releases the folder.
  auto replied = (*engine)->callJSON(method, params);
  (*engine)->close();
  if (!replied) return std::unexpected(replied.error().text());
  // With exceptions off, malformed text parses to a discarded value, which is_object() turns down,
  // so the caller gets the raw reply as its error.
  const auto reply = nlohmann::json::parse(*replied, nullptr, false);
  if (!reply.is_object() || !reply.value("ok", false) || !reply.contains("data")) return std::unexpected(*replied);
  return reply["data"];
}

}  // namespace

std::expected<std::int64_t, std::string> seedFolderCommand(const std::filesystem::path& dataDir,
                                                           const std::string& alias, const std::string& title,
                                                           const std::filesystem::path& target) {
  // The target exists before the command naming it is saved; a folder already there is accepted.
  std::filesystem::create_directories(target);
  const nlohmann::json command{{"id", 0},        {"alias", alias},  {"title", title}, {"target", target.string()},
                               {"kind", "open"}, {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
  const auto saved = callOnce(dataDir, "commands.save", nlohmann::json{{"command", command}});
  if (!saved) return std::unexpected(saved.error());
  // A saved command without "id" gives 0.
  return (*saved)["command"].value("id", std::int64_t{0});
}

std::expected<nlohmann::json, std::string> libraryCommands(const std::filesystem::path& dataDir) {
  const auto listed = callOnce(dataDir, "commands.list", nlohmann::json::object());
  if (!listed) return std::unexpected(listed.error());
  // A reply of another shape is reported as its own JSON text, while an empty array passes as a
  // result.
  if (!listed->contains("commands") || !(*listed)["commands"].is_array()) return std::unexpected(listed->dump());
  return (*listed)["commands"];
}

// Alias "a" gives title "a" and target "/tmp/a". Every entry has id 1 and revision 1, and an empty
// list of aliases gives an empty "commands" array.
void writeCommandExport(const std::filesystem::path& file, const std::vector<std::string>& aliases) {
  nlohmann::json commands = nlohmann::json::array();
  for (const std::string& alias : aliases)
    commands.push_back({{"id", 1},
                        {"alias", alias},
                        {"extra_aliases", nlohmann::json::array()},
                        {"category", ""},
                        {"title", alias},
                        {"target", "/tmp/" + alias},
                        {"kind", "open"},
                        {"enabled", true},
                        {"revision", 1}});
  // The temporary stream closes at the end of this statement, so the file is written out on
  // return; earlier content is replaced.
  std::ofstream(file) << nlohmann::json{
      {"format", "quorvel-command-export"},
      {"version", 2},
      {"commands", commands}}.dump();
}

}  // namespace quorvel_app::desktop_testing
