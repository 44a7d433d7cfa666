// The review operations: "review.open", "review.state", "review.edit", "review.set_checked",
// "review.set_resolution", "review.remove", "review.set_mode", "review.close" and "review.apply".
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/engine.hpp"
#include "quorvel_mac_core/review.hpp"

namespace quorvel_mac_core::review_api {

Result<nlohmann::json> dispatch(engine::Engine& engine, std::string_view method, const nlohmann::json& params);
// The candidates of an import file (parameter `path`), read by the library service's preview.
Result<std::vector<review::CandidatePair>> import_candidates(const quorvel_runtime::Service& service,
                                                             const nlohmann::json& params);

}  // namespace quorvel_mac_core::review_api
