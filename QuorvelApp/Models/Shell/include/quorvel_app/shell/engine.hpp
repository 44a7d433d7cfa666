#pragma once
// The front end's one way to the engine: opens it, turns each operation into a synchronous call that answers a
// decoded record or an EngineError, forwards engine events to the main thread, and closes it.
//
// Calls may come from any thread. Each call holds the handle under a shared lock for its whole duration and close
// takes it exclusively, so a call still running on a background queue never reaches a closed handle.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/engine_error.hpp"
#include "quorvel_app/shell/engine_event.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/json_rules.hpp"
#include "quorvel_app/shell/main_queue.hpp"

namespace quorvel_app {

struct EngineOpenConfig {
  std::string mode;  // "prod" or "dev"
  std::optional<std::string> dataDir;
  bool noOpen = false;
  std::string resourcesDir;
  std::optional<std::string> alfredDir;
  std::optional<std::string> syncHelper;
  std::optional<std::string> syncServer;
  std::optional<std::string> computerName;

  // "mode", "no_open" and "resources_dir" always; the optional keys only when set.
  nlohmann::json toJson() const;
};

class Engine : public std::enable_shared_from_this<Engine> {
 public:
  using EventHandler = std::function<void(const EngineEvent&)>;

  // Opens the engine. Events are decoded on the engine's thread and posted to `mainQueue`.
  static EngineResult<std::shared_ptr<Engine>> open(const EngineOpenConfig& config, EngineFunctions functions,
                                                    std::shared_ptr<MainQueue> mainQueue);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();  // closes

  // Clears the handle first, then closes the engine; a second close does nothing.
  void close();
  bool isOpen() const;

  // Main thread only; called with each event on the main thread, never inside the engine's callback.
  void setOnEvent(EventHandler handler);

  // The engine's result text of `qv_search`, or nothing when it answered none. The limit is clamped to
  // 0 ... 4,294,967,295. A closed engine is asked with a null handle (it answers "[]").
  std::optional<std::string> search(std::string_view query, std::int64_t limit) const;

  // The reply text of one operation.
  EngineResult<std::string> callJSON(std::string_view name, const nlohmann::json& params) const;
  // Checks "ok" only; any "data" is ignored.
  EngineResult<void> callOK(std::string_view name, const nlohmann::json& params = nlohmann::json::object()) const;
  // Decodes "data" as R (a record with `static R fromJson(const nlohmann::json&)`).
  template <class R>
  EngineResult<R> call(std::string_view name, const nlohmann::json& params = nlohmann::json::object()) const;
  // For callers that build untyped parameters: sends the bytes of a JSON object and answers the bytes of the
  // reply's "data" (which may be any JSON value, null included).
  EngineResult<std::string> callRaw(std::string_view name, std::string_view paramsJson) const;

  // The engine's static version text.
  std::string version() const;

  // Decodes an envelope's "data" as R; shared with the typed calls. Public for the template below.
  static EngineResult<nlohmann::json> envelopeData(std::string_view reply);

  struct EventContext;  // what the engine's callback reaches; holds the engine weakly, lives as long as it

  // The last step of the event path, on the main thread: hands the event to the handler when one is set.
  void deliverEvent(const EngineEvent& event);

 private:
  Engine(EngineFunctions functions, std::shared_ptr<MainQueue> mainQueue);
  EngineResult<std::string> send(std::string_view name, const std::string& paramsText) const;

  EngineFunctions functions_;
  std::unique_ptr<EventContext> context_;
  mutable std::shared_mutex handleMutex_;
  void* handle_ = nullptr;
  EventHandler onEvent_;
};

template <class R>
EngineResult<R> Engine::call(std::string_view name, const nlohmann::json& params) const {
  auto reply = callJSON(name, params);
  if (!reply) return std::unexpected(reply.error());
  auto data = envelopeData(*reply);
  if (!data) return std::unexpected(data.error());
  return json_rules::decode<R>(*data);
}

}  // namespace quorvel_app
