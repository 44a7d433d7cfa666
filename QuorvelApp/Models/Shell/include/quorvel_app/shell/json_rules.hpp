#pragma once
// The shared decoding rules of the records that cross the engine boundary: a required key must be present with
// the right JSON type, an optional key may be absent or JSON null (both count as absent), keys a record does not
// name are ignored, and integers must be whole numbers that fit a signed 64-bit value.
//
// Records decode with `static T fromJson(const nlohmann::json&)`, which throws DecodeFailure; the engine wrapper
// turns that into an EngineError, so no exception leaves the wrapper.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/engine_error.hpp"

namespace quorvel_app::json_rules {

struct DecodeFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The object itself must be a JSON object.
const nlohmann::json& object(const nlohmann::json& value, std::string_view what);

std::string requireString(const nlohmann::json& object, std::string_view key);
std::int64_t requireInt(const nlohmann::json& object, std::string_view key);
bool requireBool(const nlohmann::json& object, std::string_view key);
double requireDouble(const nlohmann::json& object, std::string_view key);
std::vector<std::string> requireStringList(const nlohmann::json& object, std::string_view key);
std::vector<std::int64_t> requireIntList(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requireArray(const nlohmann::json& object, std::string_view key);

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const nlohmann::json& object, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key);

// A whole value read as one of the kinds above (for list elements and top-level values).
std::string asString(const nlohmann::json& value, std::string_view what);
std::int64_t asInt(const nlohmann::json& value, std::string_view what);
bool asBool(const nlohmann::json& value, std::string_view what);

// A required list of records.
template <class T>
std::vector<T> requireList(const nlohmann::json& obj, std::string_view key) {
  std::vector<T> out;
  for (const auto& element : requireArray(obj, key)) out.push_back(T::fromJson(element));
  return out;
}

// Decodes a whole value as T; every failure becomes EngineError::badFormat.
template <class T>
EngineResult<T> decode(const nlohmann::json& value) {
  try {
    return T::fromJson(value);
  } catch (const std::exception& failure) {
    return std::unexpected(EngineError::badFormat(failure.what()));
  }
}

// Parses JSON text (no options) and decodes it as T.
template <class T>
EngineResult<T> decodeText(std::string_view text) {
  try {
    return T::fromJson(nlohmann::json::parse(text));
  } catch (const std::exception& failure) {
    return std::unexpected(EngineError::badFormat(failure.what()));
  }
}

// Compact UTF-8 JSON text, never throwing on invalid UTF-8 (it is replaced).
std::string dump(const nlohmann::json& value);

}  // namespace quorvel_app::json_rules
