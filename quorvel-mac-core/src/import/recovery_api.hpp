// The recovery window's operations: "recovery.preview" (the backups that pass the read-only check) and
// "recovery.apply" (replace the damaged command library by one of them and reopen it).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::recovery_api {

Result<nlohmann::json> dispatch(engine::Engine& engine, std::string_view method, const nlohmann::json& params);

}  // namespace quorvel_mac_core::recovery_api
