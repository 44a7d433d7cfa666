// The Alfred operations: "alfred.detect", "alfred.import_habits", and the review candidates of the source
// "alfred" (one proposed command per application often opened through a short keyword).
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "import/alfred.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "quorvel_mac_core/review.hpp"

namespace quorvel_mac_core::alfred_api {

Result<nlohmann::json> dispatch(engine::Engine& engine, std::string_view method, const nlohmann::json& params);
// The habits of the engine's Alfred folder, read through a fresh work folder that is deleted again.
Result<std::vector<alfred::AlfredHabit>> habits(engine::Engine& engine);
nlohmann::json detect_alfred(engine::Engine& engine);
Result<nlohmann::json> import_habits(engine::Engine& engine);
Result<std::vector<review::CandidatePair>> candidates(engine::Engine& engine);

}  // namespace quorvel_mac_core::alfred_api
