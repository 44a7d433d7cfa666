/*
 * Builds a table of engine functions whose closures share one State with the fake, so scripted
 * replies and recorded calls meet there. A call is recorded, answered by its method's handler or
 * the unsupported reply, and returned as a counted heap string that the caller must give back
 * through stringFree. Events go the other way: open stores the callback, emit calls it, and close
 * clears it. The const methods change the shared State, not the fake itself, so copies of a fake
 * script and observe the same engine.
 */
#include "quorvel_app/shell/testing/fake_engine.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace quorvel_app::testing {

// Where both locks are needed, delivery is taken before mutex; the reverse order could deadlock
// close against an event being delivered.
struct FakeEngine::State {
  std::mutex mutex;
  // Held while the callback runs, and by close: as the engine's close, it waits for a callback under way.
  std::mutex delivery;
  std::map<std::string, Handler> handlers;
  bool failOpen = false;
  std::optional<std::string> openError;
  std::optional<std::string> searchReply = std::string("[]");
  std::vector<Call> calls;
  std::optional<std::string> openConfig;
  std::size_t closeCount = 0;
  bool open = false;
  bool calledAfterClose = false;
  EngineEventCallback callback = nullptr;
  void* context = nullptr;
  std::optional<std::pair<std::string, std::uint32_t>> lastSearch;
  std::atomic<std::ptrdiff_t> outstanding{0};
  int handleToken = 0;  // its address is the handle

  char* handOut(const std::string& text) {
    // Allocated with malloc because stringFree releases it with free; the extra byte holds the
    // terminating zero.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    ++outstanding;
    return copy;
  }
};

namespace {

std::string unsupported() {
  return R"({"error":{"code":"unsupported","message":"当前版本不支持这个操作"},"ok":false})";
}

}  // namespace

FakeEngine::FakeEngine() : state_(std::make_shared<State>()) {}

EngineFunctions FakeEngine::functions() const {
  // Each closure copies this pointer, so the table still works after the FakeEngine is gone.
  auto state = state_;
  EngineFunctions table;
  table.open = [state](const char* config, EngineEventCallback onEvent, void* context, char** outError) -> void* {
    std::lock_guard lock(state->mutex);
    // A null config is recorded as an empty string, which keeps it distinct from never having been
    // opened (nothing).
    state->openConfig = config == nullptr ? std::string() : std::string(config);
    if (state->failOpen) {
      // The error text is counted like a reply, so the opener has to free it too. With no error
      // text, outError is left untouched.
      if (outError != nullptr && state->openError) *outError = state->handOut(*state->openError);
      return nullptr;
    }
    state->callback = onEvent;
    state->context = context;
    state->open = true;
    return &state->handleToken;
  };
  table.close = [state](void* handle) {
    // Blocks until a running callback returns. A callback must therefore not close the engine on
    // its own thread, as it would wait for itself.
    std::lock_guard delivering(state->delivery);
    std::lock_guard lock(state->mutex);
    // A foreign handle or a second close also raises the flag, and the close is still counted
    // below.
    if (handle != &state->handleToken || !state->open) state->calledAfterClose = true;
    state->callback = nullptr;
    state->context = nullptr;
    state->open = false;
    ++state->closeCount;
  };
  table.call = [state](void* handle, const char* method, const char* params) -> char* {
    // Copied under the lock but run after it is released, so a handler may script replies, read
    // the calls or emit events without deadlock.
    Handler handler;
    {
      std::lock_guard lock(state->mutex);
      if (handle != &state->handleToken || !state->open) state->calledAfterClose = true;
      state->calls.push_back(Call{method, params});
      if (auto found = state->handlers.find(method); found != state->handlers.end()) handler = found->second;
    }
    std::optional<std::string> reply = handler ? handler(params) : std::optional<std::string>(unsupported());
    return reply ? state->handOut(*reply) : nullptr;
  };
  table.search = [state](void* handle, const char* query, std::uint32_t limit) -> char* {
    std::optional<std::string> reply;
    {
      std::lock_guard lock(state->mutex);
      state->lastSearch = std::make_pair(std::string(query), limit);
      // A closed engine or foreign handle gets "[]", even when a null reply is scripted.
      reply = (handle == &state->handleToken && state->open) ? state->searchReply : std::string("[]");
    }
    return reply ? state->handOut(*reply) : nullptr;
  };
  table.stringFree = [state](char* text) {
    // Null replies were never counted, so freeing null must not lower the count.
    if (text == nullptr) return;
    --state->outstanding;
    std::free(text);
  };
  table.version = [] { return "0.4.0"; };
  return table;
}

std::shared_ptr<Engine> FakeEngine::open(std::shared_ptr<MainQueue> mainQueue, const EngineOpenConfig& config) const {
  auto engine = Engine::open(config, functions(), std::move(mainQueue));
  // A failed open becomes nullptr here, so the error it carried is not passed on.
  return engine ? *engine : nullptr;
}

EngineOpenConfig FakeEngine::defaultConfig() {
  EngineOpenConfig config;
  config.mode = "dev";
  config.resourcesDir = "/tmp/quorvel-test-resources";
  return config;
}

void FakeEngine::failOpen(std::optional<std::string> errorText) const {
  std::lock_guard lock(state_->mutex);
  state_->failOpen = true;
  state_->openError = std::move(errorText);
}

void FakeEngine::reply(const std::string& method, std::string text) const {
  // The handler owns the text and answers a copy, so one script serves any number of calls.
  setHandler(method, [text = std::move(text)](const std::string&) { return std::optional<std::string>(text); });
}

void FakeEngine::replyData(const std::string& method, const nlohmann::json& data) const {
  // The nested pairs form a JSON object, and dump writes its keys sorted: data [1] gives
  // {"data":[1],"ok":true}.
  reply(method, nlohmann::json{{"data", data}, {"ok", true}}.dump());
}

void FakeEngine::replyOk(const std::string& method) const { reply(method, R"({"ok":true})"); }

void FakeEngine::replyError(const std::string& method, const std::string& code, const std::string& message,
                            std::optional<std::string> cloudCode) const {
  nlohmann::json error = {{"code", code}, {"message", message}};
  // Without a cloud code the key is absent, not null.
  if (cloudCode) error["cloud_code"] = *cloudCode;
  reply(method, nlohmann::json{{"error", error}, {"ok", false}}.dump());
}

void FakeEngine::replyNull(const std::string& method) const {
  setHandler(method, [](const std::string&) { return std::optional<std::string>(); });
}

void FakeEngine::setHandler(const std::string& method, Handler handler) const {
  std::lock_guard lock(state_->mutex);
  // The latest script for a method wins; a call already under way keeps the handler it copied.
  state_->handlers[method] = std::move(handler);
}

void FakeEngine::setSearchReply(std::optional<std::string> text) const {
  std::lock_guard lock(state_->mutex);
  state_->searchReply = std::move(text);
}

void FakeEngine::emit(const std::string& eventJson) const { deliver(eventJson.c_str()); }

void FakeEngine::emitNull() const { deliver(nullptr); }

void FakeEngine::deliver(const char* eventJson) const {
  // Held until the callback returns, so events are delivered one at a time and a callback must not
  // emit another on this thread.
  std::lock_guard delivering(state_->delivery);
  EngineEventCallback callback;
  void* context;
  {
    // Released before the callback runs, so the callback can call the engine or inspect the fake.
    std::lock_guard lock(state_->mutex);
    callback = state_->callback;
    context = state_->context;
  }
  if (callback) callback(context, eventJson);
}

std::vector<FakeEngine::Call> FakeEngine::calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::vector<FakeEngine::Call> FakeEngine::callsOf(const std::string& method) const {
  std::vector<Call> out;
  // calls() returns a copy, so moving entries out leaves the recorded list intact.
  for (auto& call : calls()) {
    if (call.method == method) out.push_back(std::move(call));
  }
  return out;
}

std::optional<std::string> FakeEngine::openConfig() const {
  std::lock_guard lock(state_->mutex);
  return state_->openConfig;
}

std::size_t FakeEngine::closeCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->closeCount;
}

bool FakeEngine::isOpen() const {
  std::lock_guard lock(state_->mutex);
  return state_->open;
}

std::optional<std::pair<std::string, std::uint32_t>> FakeEngine::lastSearch() const {
  std::lock_guard lock(state_->mutex);
  return state_->lastSearch;
}

std::ptrdiff_t FakeEngine::outstandingStrings() const { return state_->outstanding.load(); }

bool FakeEngine::calledAfterClose() const {
  std::lock_guard lock(state_->mutex);
  return state_->calledAfterClose;
}

}  // namespace quorvel_app::testing
