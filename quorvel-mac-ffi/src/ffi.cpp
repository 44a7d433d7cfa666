// The C boundary: turns C texts into engine values, keeps the engine behind an opaque handle, wraps every
// outcome into the JSON envelope and lets no failure cross into the host.
#include "quorvel.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <quorvel_core/strict_json.hpp>

#include "linux_services.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/config.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "quorvel_mac_core/json_out.hpp"

namespace {

namespace core = quorvel_mac_core;
using core::CoreError;
using core::ErrorCode;
using Json = nlohmann::json;

constexpr const char* kFallback = R"({"ok":false,"error":{"code":"internal","message":"内部错误"}})";
constexpr const char* kInternal = "内部错误，请重试；问题持续时请查看日志";

// The handle's cell: one strong reference, dropped by qv_engine_close. A call may have entered with the handle
// while close runs, so the cell itself is never freed: it stays in a registry that lives as long as the process
// (a few bytes per opened engine) and answers "not open" once its engine is gone.
class Cell {
 public:
  explicit Cell(std::shared_ptr<core::engine::Engine> engine) : engine_(std::move(engine)) {}

  std::shared_ptr<core::engine::Engine> engine() const {
    std::lock_guard lock(mutex_);
    return engine_;
  }
  std::shared_ptr<core::engine::Engine> take() {
    std::lock_guard lock(mutex_);
    return std::move(engine_);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<core::engine::Engine> engine_;
};

Cell* new_cell(std::shared_ptr<core::engine::Engine> engine) {
  static std::mutex registry_mutex;
  // Deliberately never destroyed, so that not even exit-time destructors free a cell a late call still reads.
  static auto* registry = new std::deque<Cell>();
  std::lock_guard lock(registry_mutex);
  return &registry->emplace_back(std::move(engine));
}

CoreError not_open() { return CoreError::make(ErrorCode::invalid_argument, "引擎尚未打开"); }

// A caller-owned copy of the text, or of the fallback when the text cannot become a C string.
char* fresh(const std::string& text, const char* fallback = kFallback) {
  if (text.find('\0') == std::string::npos) {
    if (auto* out = static_cast<char*>(std::malloc(text.size() + 1))) {
      std::memcpy(out, text.data(), text.size() + 1);
      return out;
    }
  }
  return strdup(fallback);
}

std::string text_of(const char* c_text, const char* when_null) {
  return core::json_out::sanitize_utf8(c_text ? c_text : when_null);
}

// Takes the outcome over: a large answer (a review of thousands of rows) is moved into the envelope, not copied.
std::string envelope(core::Result<Json> outcome) {
  Json out = Json::object();
  if (outcome) {
    out["data"] = std::move(*outcome);
    out["ok"] = true;
  } else {
    out["error"] = outcome.error().to_json();
    out["ok"] = false;
  }
  return quorvel_core::dump_json(out);
}

// The same for an answer already written as JSON text: the envelope's keys in their byte order around it.
std::string text_envelope(core::Result<std::string> outcome) {
  if (!outcome) return envelope(core::Result<Json>(std::unexpected(std::move(outcome.error()))));
  std::string out;
  out.reserve(outcome->size() + 20);
  out += "{\"data\":";
  out += *outcome;
  out += ",\"ok\":true}";
  return out;
}

CoreError internal() { return CoreError::make(ErrorCode::internal, kInternal); }

core::EventSink make_sink(void (*on_event)(void*, const char*), void* ctx) {
  if (!on_event) return core::EventSink{};
  return core::EventSink([on_event, ctx](const core::EngineEvent& event) {
    std::string text;
    try {
      text = core::event_json(event);
    } catch (...) {
      text.clear();
    }
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    on_event(ctx, copy);
    std::free(copy);
  });
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* qv_engine_open(const char* config_json,
                                                            void (*on_event)(void*, const char*), void* ctx,
                                                            char** out_error) {
  core::Result<std::shared_ptr<core::engine::Engine>> opened = std::unexpected(internal());
  try {
    if (!config_json) {
      opened = std::unexpected(CoreError::make(ErrorCode::invalid_argument, "缺少引擎配置"));
    } else if (auto config = core::engine::read_engine_config(text_of(config_json, "")); !config) {
      opened = std::unexpected(CoreError::make(ErrorCode::invalid_argument, "引擎配置格式不正确"));
    } else {
      auto slot = std::make_shared<quorvel_mac_ffi::EngineSlot>();
      opened =
          core::engine::Engine::open(std::move(*config), make_sink(on_event, ctx), quorvel_mac_ffi::linux_parts(slot));
      if (opened) slot->set(*opened);
    }
  } catch (...) {
    opened = std::unexpected(internal());
  }
  if (opened) {
    try {
      return new_cell(std::move(*opened));
    } catch (...) {
      opened = std::unexpected(internal());
    }
  }
  if (out_error) {
    try {
      *out_error = fresh(quorvel_core::dump_json(opened.error().to_json()));
    } catch (...) {
      *out_error = strdup(R"({"code":"internal","message":"内部错误，请重试；问题持续时请查看日志"})");
    }
  }
  return nullptr;
}

__attribute__((visibility("default"))) void qv_engine_close(void* handle) {
  if (!handle) return;
  std::shared_ptr<core::engine::Engine> engine = static_cast<Cell*>(handle)->take();
  if (!engine) return;
  std::shared_ptr<const core::engine::Engine::StopSignal> destroyed;
  try {
    destroyed = engine->destroyed_signal();
    // Background work mid-step ends within that step and is joined while this reference is held, so the engine
    // is not destroyed on one of its own threads after close has returned.
    engine->shutdown();
  } catch (...) {
  }
  engine.reset();
  // A call still running on another thread may hold the last reference: close returns only once the engine's
  // last member is gone, its databases closed and its threads ended.
  if (destroyed) destroyed->wait();
}

__attribute__((visibility("default"))) char* qv_call(void* handle, const char* method, const char* params_json) {
  try {
    // A reference of the call's own keeps the engine alive until the call returns.
    std::shared_ptr<core::engine::Engine> engine = handle ? static_cast<Cell*>(handle)->engine() : nullptr;
    if (!engine) return fresh(envelope(std::unexpected(not_open())));
    std::string name = text_of(method, "");
    auto params = quorvel_core::parse_json_strict(text_of(params_json, "{}"));
    if (!params) {
      return fresh(envelope(std::unexpected(CoreError::make(ErrorCode::invalid_argument, "参数格式不正确"))));
    }
    core::Result<Json> outcome = std::unexpected(internal());
    try {
      if (auto text = core::api::dispatch_text(*engine, name, *params)) return fresh(text_envelope(std::move(*text)));
      outcome = core::api::dispatch(*engine, name, *params);
    } catch (...) {
      outcome = std::unexpected(internal());
    }
    return fresh(envelope(std::move(outcome)));
  } catch (...) {
  }
  // A failure outside the operation (reading the texts, writing the reply) is still an internal error.
  try {
    return fresh(envelope(std::unexpected(internal())));
  } catch (...) {
    return strdup(kFallback);
  }
}

__attribute__((visibility("default"))) char* qv_search(void* handle, const char* query, uint32_t limit) {
  try {
    std::shared_ptr<core::engine::Engine> engine = handle ? static_cast<Cell*>(handle)->engine() : nullptr;
    if (!engine) return strdup("[]");
    std::string text;
    try {
      text = core::items::items_json(engine->search(text_of(query, ""), limit));
    } catch (...) {
      text = "[]";
    }
    return fresh(text, "[]");
  } catch (...) {
    return strdup("[]");
  }
}

__attribute__((visibility("default"))) void qv_string_free(char* text) { std::free(text); }

__attribute__((visibility("default"))) const char* qv_version(void) { return "0.4.0"; }

}  // extern "C"
