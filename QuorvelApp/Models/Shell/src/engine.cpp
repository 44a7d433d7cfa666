/*
 * Wraps the engine's table of C functions in an object that owns one handle and turns replies and
 * errors into EngineResult values. open creates the object, hands the engine a callback context
 * and stores the handle; searches and calls then hold handleMutex_ shared, while close takes it
 * exclusively. Replies are copied and given back through stringFree before they are parsed. Events
 * come in on engine threads, are decoded there and reach the handler through the main queue.
 */
#include "quorvel_app/shell/engine.hpp"

#include <algorithm>
#include <limits>

#include "quorvel_app/shell/texts.hpp"

namespace quorvel_app {

// What the engine's callback reaches: the Engine, held weakly, and the queue events go to. Owned by the Engine;
// qv_engine_close returns only once the engine's threads have ended, so no callback can reach a context after the
// Engine that owns it has closed the handle.
struct Engine::EventContext {
  // Weak because the Engine owns this context: a shared pointer here would form a cycle, and
  // ~Engine, which closes the handle, would never run.
  std::weak_ptr<Engine> engine;
  std::shared_ptr<MainQueue> mainQueue;
};

namespace {

// Runs on whichever engine thread emits the event: copy, decode, post; nothing else.
void engineEventCallback(void* rawContext, const char* eventJson) {
  if (rawContext == nullptr || eventJson == nullptr) return;
  auto* context = static_cast<Engine::EventContext*>(rawContext);
  std::optional<EngineEvent> event;
  try {
    event = EngineEvent::fromJson(nlohmann::json::parse(std::string(eventJson)));
  } catch (const std::exception&) {
    return;  // an event that does not decode is dropped
  }
  // The task captures its own copy of the weak pointer, not the context, which may be destroyed
  // before the task runs. If the Engine is gone by then, the event is dropped.
  context->mainQueue->post([engine = context->engine, event = std::move(*event)] {
    if (auto alive = engine.lock()) alive->deliverEvent(event);
  });
}

// Needs string values for both code and message, otherwise gives nothing; a cloud_code that is
// absent or not a string is merely left out.
std::optional<EngineError> decodeError(const nlohmann::json& error) {
  if (!error.is_object()) return std::nullopt;
  auto code = error.find("code");
  auto message = error.find("message");
  if (code == error.end() || !code->is_string() || message == error.end() || !message->is_string()) {
    return std::nullopt;
  }
  EngineError out{code->get<std::string>(), message->get<std::string>(), std::nullopt, {}};
  if (auto cloud = error.find("cloud_code"); cloud != error.end() && cloud->is_string()) {
    out.cloudCode = cloud->get<std::string>();
  }
  return out;
}

// The reply's error, or the format error when there is none that decodes.
EngineError replyError(const nlohmann::json& reply) {
  // A null error counts as no error, so {"ok":false,"error":null} ends in the second message, not
  // the first.
  if (auto error = reply.find("error"); error != reply.end() && !error->is_null()) {
    if (auto decoded = decodeError(*error)) return *decoded;
    return EngineError::badFormat("error does not decode");
  }
  return EngineError::badFormat("reply without data or error");
}

EngineResult<nlohmann::json> parseReplyObject(std::string_view reply) {
  try {
    auto parsed = nlohmann::json::parse(reply);
    if (!parsed.is_object()) return std::unexpected(EngineError::badFormat("reply is not an object"));
    return parsed;
  } catch (const std::exception& failure) {
    return std::unexpected(EngineError::badFormat(failure.what()));
  }
}

// "ok" is required and must be a boolean.
EngineResult<bool> readOk(const nlohmann::json& reply) {
  auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean()) return std::unexpected(EngineError::badFormat("ok: missing"));
  return ok->get<bool>();
}

}  // namespace

nlohmann::json EngineOpenConfig::toJson() const {
  nlohmann::json out = {{"mode", mode}, {"no_open", noOpen}, {"resources_dir", resourcesDir}};
  if (dataDir) out["data_dir"] = *dataDir;
  if (alfredDir) out["alfred_dir"] = *alfredDir;
  if (syncHelper) out["sync_helper"] = *syncHelper;
  if (syncServer) out["sync_server"] = *syncServer;
  if (computerName) out["computer_name"] = *computerName;
  return out;
}

Engine::Engine(EngineFunctions functions, std::shared_ptr<MainQueue> mainQueue)
    : functions_(std::move(functions)),
      context_(std::make_unique<EventContext>(EventContext{{}, std::move(mainQueue)})) {}

EngineResult<std::shared_ptr<Engine>> Engine::open(const EngineOpenConfig& config, EngineFunctions functions,
                                                   std::shared_ptr<MainQueue> mainQueue) {
  std::shared_ptr<Engine> engine(new Engine(std::move(functions), std::move(mainQueue)));
  // Set before the engine can call back: it reports its start-up warnings while it opens.
  engine->context_->engine = engine;
  const auto configText = json_rules::dump(config.toJson());
  char* errorText = nullptr;
  void* handle = engine->functions_.open(configText.c_str(), &engineEventCallback, engine->context_.get(), &errorText);
  if (handle != nullptr) {
    std::unique_lock lock(engine->handleMutex_);
    engine->handle_ = handle;
    return engine;
  }
  // With no error text, "{}" parses but has no code or message, so the caller gets the general
  // cannot-start error; text that is not JSON ends the same way.
  std::string text = "{}";
  if (errorText != nullptr) {
    text = errorText;
    engine->functions_.stringFree(errorText);
  }
  std::optional<EngineError> error;
  try {
    error = decodeError(nlohmann::json::parse(text));
  } catch (const std::exception&) {
  }
  return std::unexpected(error.value_or(EngineError::internal(std::string(texts::engineCannotStart))));
}

// Closing in the destructor body keeps context_ alive while the engine shuts down, as members are
// destroyed only afterwards.
Engine::~Engine() { close(); }

// The exclusive lock waits for searches and calls in progress, and the exchange leaves null
// behind, so a second close does nothing.
void Engine::close() {
  std::unique_lock lock(handleMutex_);
  void* handle = std::exchange(handle_, nullptr);
  if (handle != nullptr) functions_.close(handle);
}

bool Engine::isOpen() const {
  std::shared_lock lock(handleMutex_);
  return handle_ != nullptr;
}

// onEvent_ has no lock; deliverEvent reads it in a main queue task, so set it where those tasks
// run.
void Engine::setOnEvent(EventHandler handler) { onEvent_ = std::move(handler); }

void Engine::deliverEvent(const EngineEvent& event) {
  if (onEvent_) onEvent_(event);
}

std::optional<std::string> Engine::search(std::string_view query, std::int64_t limit) const {
  // -5 becomes 0 and 5000000000 becomes 4294967295; a plain cast would wrap them round.
  const auto clamped =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(limit, 0, std::numeric_limits<std::uint32_t>::max()));
  const std::string queryText(query);
  std::shared_lock lock(handleMutex_);
  char* reply = functions_.search(handle_, queryText.c_str(), clamped);
  if (reply == nullptr) return std::nullopt;
  std::string copy(reply);
  functions_.stringFree(reply);
  return copy;
}

// Common path of callJSON and callRaw. A closed engine and a null reply become internal errors;
// the reply's content is not examined here.
EngineResult<std::string> Engine::send(std::string_view name, const std::string& paramsText) const {
  const std::string method(name);
  std::shared_lock lock(handleMutex_);
  if (handle_ == nullptr) return std::unexpected(EngineError::internal(std::string(texts::engineClosed)));
  char* reply = functions_.call(handle_, method.c_str(), paramsText.c_str());
  if (reply == nullptr) return std::unexpected(EngineError::internal(std::string(texts::engineNoReply)));
  std::string copy(reply);
  functions_.stringFree(reply);
  return copy;
}

EngineResult<std::string> Engine::callJSON(std::string_view name, const nlohmann::json& params) const {
  return send(name, json_rules::dump(params));
}

// Looks only at ok, so {"ok":true} succeeds without data; a false ok yields the reply's error.
EngineResult<void> Engine::callOK(std::string_view name, const nlohmann::json& params) const {
  auto reply = callJSON(name, params);
  if (!reply) return std::unexpected(reply.error());
  auto parsed = parseReplyObject(*reply);
  if (!parsed) return std::unexpected(parsed.error());
  auto ok = readOk(*parsed);
  if (!ok) return std::unexpected(ok.error());
  if (*ok) return {};
  return std::unexpected(replyError(*parsed));
}

// Unlike callOK, needs data that is not null: {"ok":true,"data":null} falls through to replyError
// and ends as a format error.
EngineResult<nlohmann::json> Engine::envelopeData(std::string_view reply) {
  auto parsed = parseReplyObject(reply);
  if (!parsed) return std::unexpected(parsed.error());
  auto ok = readOk(*parsed);
  if (!ok) return std::unexpected(ok.error());
  if (*ok) {
    if (auto data = parsed->find("data"); data != parsed->end() && !data->is_null()) return *data;
  }
  return std::unexpected(replyError(*parsed));
}

// Sends the caller's JSON text unchanged. Here a null data is accepted and comes back as the text
// "null", and a missing ok still lets a decodable error through.
EngineResult<std::string> Engine::callRaw(std::string_view name, std::string_view paramsJson) const {
  auto reply = send(name, std::string(paramsJson));
  if (!reply) return std::unexpected(reply.error());
  auto parsed = parseReplyObject(*reply);
  if (!parsed) return std::unexpected(parsed.error());
  auto ok = parsed->find("ok");
  auto data = parsed->find("data");
  if (ok != parsed->end() && ok->is_boolean() && ok->get<bool>() && data != parsed->end()) {
    return json_rules::dump(*data);
  }
  if (auto error = parsed->find("error"); error != parsed->end()) {
    if (auto decoded = decodeError(*error)) return std::unexpected(*decoded);
  }
  return std::unexpected(EngineError::badFormat("reply without data or error"));
}

std::string Engine::version() const {
  // Needs neither handle nor lock, so it also works after close.
  const char* text = functions_.version ? functions_.version() : nullptr;
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace quorvel_app
