#pragma once
// Every "account." and "sync." operation by name: the library and helper checks, then the parameters in their
// fixed order, then the handler, whose record becomes the answer's data.

#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::engine {
class Engine;
}

namespace quorvel_mac_core::account_api {

Result<nlohmann::json> dispatch(engine::Engine& engine, std::string_view name, const nlohmann::json& params);

// The required text parameter `key`.
Result<std::string> text(const nlohmann::json& params, std::string_view key);

// A handler's record as the answer's data; null should it fail to serialise.
template <class T>
nlohmann::json to_value(const T& record) {
  try {
    return nlohmann::json(record);
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
}

}  // namespace quorvel_mac_core::account_api
