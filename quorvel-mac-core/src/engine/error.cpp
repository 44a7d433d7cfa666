/*
 * Builds the errors the engine returns and turns their codes into names and back. The factories
 * end in two basic forms, and only the cloud form carries a cloud code of its own.
 */
#include "quorvel_mac_core/error.hpp"

#include <array>

#include "engine/error_texts.hpp"

namespace quorvel_mac_core {
namespace {

// A name's position is the numeric value of its ErrorCode, so both must keep the same order: index
// 2 has to be `conflict`. For a code past the end, at() throws std::out_of_range.
constexpr std::array<std::string_view, 9> kCodeNames = {
    "invalid_argument", "not_found", "conflict", "busy", "io", "database", "unsupported", "internal", "cloud",
};

}  // namespace

std::string_view error_code_name(ErrorCode code) { return kCodeNames.at(static_cast<std::size_t>(code)); }

std::optional<ErrorCode> error_code_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kCodeNames.size(); ++i) {
    if (kCodeNames[i] == name) return static_cast<ErrorCode>(i);
  }
  return std::nullopt;
}

CoreError CoreError::make(ErrorCode code, std::string message) {
  return CoreError{code, std::move(message), std::nullopt};
}

CoreError CoreError::cloud(std::string cloud_code, std::string message) {
  return CoreError{ErrorCode::cloud, std::move(message), std::move(cloud_code)};
}

CoreError CoreError::from_io() { return make(ErrorCode::io, std::string(texts::kIoFailed)); }

CoreError CoreError::from_sqlite() { return make(ErrorCode::database, std::string(texts::kDatabaseFailed)); }

CoreError CoreError::from_sync_call(std::string code, std::string message) {
  return cloud(std::move(code), std::move(message));
}

// "cloud_code" is left out, not set to null, when the error has none.
nlohmann::json CoreError::to_json() const {
  nlohmann::json out = nlohmann::json::object();
  if (cloud_code) out["cloud_code"] = *cloud_code;
  out["code"] = std::string(error_code_name(code));
  out["message"] = message;
  return out;
}

}  // namespace quorvel_mac_core
