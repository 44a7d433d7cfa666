#pragma once
// The six C functions of the engine as a table, so that the wrapper runs over the real library in the app and
// over a scripted fake in tests. Each entry has exactly the meaning of its function in quorvel.h.

#include <cstdint>
#include <functional>

namespace quorvel_app {

using EngineEventCallback = void (*)(void* context, const char* eventJson);

struct EngineFunctions {
  std::function<void*(const char* configJson, EngineEventCallback onEvent, void* context, char** outError)> open;
  std::function<void(void* handle)> close;
  std::function<char*(void* handle, const char* method, const char* paramsJson)> call;
  std::function<char*(void* handle, const char* query, std::uint32_t limit)> search;
  std::function<void(char* text)> stringFree;
  std::function<const char*()> version;
};

// The functions of libquorvel_engine.
EngineFunctions realEngineFunctions();

}  // namespace quorvel_app
