#pragma once
// A scripted stand-in for the engine's six C functions. Tests script the reply of each operation, then look at
// what was sent. Every string it hands out is counted, so a test can check that the wrapper freed them all.
// Thread-safe: calls may come from background queues.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/main_queue.hpp"

namespace quorvel_app::testing {

class FakeEngine {
 public:
  struct Call {
    std::string method;
    std::string params;  // the JSON text as sent
    nlohmann::json paramsJson() const { return nlohmann::json::parse(params); }
  };
  // Answers the reply text of one call (nothing: a null reply).
  using Handler = std::function<std::optional<std::string>(const std::string& params)>;

  FakeEngine();

  // The function table bound to this fake (it keeps the fake's state alive).
  EngineFunctions functions() const;
  // Opens an Engine over this fake; nullptr when the open fails (see failOpen).
  std::shared_ptr<Engine> open(std::shared_ptr<MainQueue> mainQueue,
                               const EngineOpenConfig& config = defaultConfig()) const;
  static EngineOpenConfig defaultConfig();

  // ---- scripting ----
  // The open fails: nothing (no error text) or the given error text.
  void failOpen(std::optional<std::string> errorText) const;
  // A fixed reply text for every call of `method`.
  void reply(const std::string& method, std::string text) const;
  // {"ok":true,"data":data}
  void replyData(const std::string& method, const nlohmann::json& data) const;
  // {"ok":true}
  void replyOk(const std::string& method) const;
  // {"ok":false,"error":{"code","message"[,"cloud_code"]}}
  void replyError(const std::string& method, const std::string& code, const std::string& message,
                  std::optional<std::string> cloudCode = std::nullopt) const;
  void replyNull(const std::string& method) const;
  void setHandler(const std::string& method, Handler handler) const;
  // What `qv_search` answers (nothing: null). Default "[]".
  void setSearchReply(std::optional<std::string> text) const;
  // Unscripted operations answer "unsupported" with "当前版本不支持这个操作".

  // ---- events ----
  // Calls the event callback the way an engine thread does, on the calling thread. As with the engine, close waits
  // for a callback under way, and after close (or a failed open) nothing is called.
  void emit(const std::string& eventJson) const;
  void emitNull() const;

  // ---- observing ----
  std::vector<Call> calls() const;
  std::vector<Call> callsOf(const std::string& method) const;
  std::optional<std::string> openConfig() const;
  std::size_t closeCount() const;
  bool isOpen() const;
  // The last (query, limit) given to `qv_search`.
  std::optional<std::pair<std::string, std::uint32_t>> lastSearch() const;
  // Strings handed out and not yet freed.
  std::ptrdiff_t outstandingStrings() const;
  // A call that arrived while the engine was closed (must never happen).
  bool calledAfterClose() const;

  struct State;

 private:
  void deliver(const char* eventJson) const;

  std::shared_ptr<State> state_;
};

}  // namespace quorvel_app::testing
