/*
 * Fills an EngineFunctions table with captureless lambdas that forward each call, arguments
 * unchanged, to the qv_ C functions. Code that works through the table needs no direct call to
 * that library, so another table can take its place.
 */
#include "quorvel.h"
#include "quorvel_app/shell/engine_functions.hpp"

namespace quorvel_app {

EngineFunctions realEngineFunctions() {
  return EngineFunctions{
      .open = [](const char* config, EngineEventCallback onEvent, void* context,
                 char** outError) { return qv_engine_open(config, onEvent, context, outError); },
      .close = [](void* handle) { qv_engine_close(handle); },
      .call = [](void* handle, const char* method, const char* params) { return qv_call(handle, method, params); },
      .search = [](void* handle, const char* query, std::uint32_t limit) { return qv_search(handle, query, limit); },
      .stringFree = [](char* text) { qv_string_free(text); },
      .version = [] { return qv_version(); },
  };
}

}  // namespace quorvel_app
