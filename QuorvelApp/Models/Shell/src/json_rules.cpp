/*
 * Gives decoders typed access to JSON fields, throwing DecodeFailure with the field's name and the
 * problem. The require readers go through present, which refuses absent and null; the optional
 * ones go through member and return nothing for both. Both kinds then use the same type checks, so
 * an optional field of the wrong type still throws.
 */
#include "quorvel_app/shell/json_rules.hpp"

#include <limits>

namespace quorvel_app::json_rules {
namespace {

[[noreturn]] void fail(std::string_view what, std::string_view problem) {
  throw DecodeFailure(std::string(what) + ": " + std::string(problem));
}

// The value of a key, or null when the key is absent (absent and null are the same to every reader).
const nlohmann::json& member(const nlohmann::json& obj, std::string_view key) {
  // Static, so the reference returned for an absent key stays valid after the call.
  static const nlohmann::json null;
  auto found = obj.find(key);
  return found == obj.end() ? null : *found;
}

const nlohmann::json& present(const nlohmann::json& obj, std::string_view key) {
  const auto& value = member(obj, key);
  if (value.is_null()) fail(key, "missing");
  return value;
}

}  // namespace

// Returns the argument itself, so the reference lasts only as long as the caller's value;
// requireObject and requireArray likewise point into obj.
const nlohmann::json& object(const nlohmann::json& value, std::string_view what) {
  if (!value.is_object()) fail(what, "not an object");
  return value;
}

std::string asString(const nlohmann::json& value, std::string_view what) {
  if (!value.is_string()) fail(what, "not a string");
  return value.get<std::string>();
}

std::int64_t asInt(const nlohmann::json& value, std::string_view what) {
  // The parser stores non-negative integers as unsigned, so they are checked first:
  // 9223372036854775807 passes, 9223372036854775808 is out of range. Negative integers take the
  // path below, and 1.0 is refused because it is stored as a float.
  if (value.is_number_unsigned()) {
    auto raw = value.get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail(what, "out of range");
    return static_cast<std::int64_t>(raw);
  }
  if (!value.is_number_integer()) fail(what, "not an integer");
  return value.get<std::int64_t>();
}

bool asBool(const nlohmann::json& value, std::string_view what) {
  if (!value.is_boolean()) fail(what, "not a boolean");
  return value.get<bool>();
}

std::string requireString(const nlohmann::json& obj, std::string_view key) { return asString(present(obj, key), key); }

std::int64_t requireInt(const nlohmann::json& obj, std::string_view key) { return asInt(present(obj, key), key); }

bool requireBool(const nlohmann::json& obj, std::string_view key) { return asBool(present(obj, key), key); }

double requireDouble(const nlohmann::json& obj, std::string_view key) {
  const auto& value = present(obj, key);
  // Integers pass too: 3 is read as 3.0.
  if (!value.is_number()) fail(key, "not a number");
  return value.get<double>();
}

const nlohmann::json& requireObject(const nlohmann::json& obj, std::string_view key) {
  return object(present(obj, key), key);
}

const nlohmann::json& requireArray(const nlohmann::json& obj, std::string_view key) {
  const auto& value = present(obj, key);
  if (!value.is_array()) fail(key, "not a list");
  return value;
}

std::vector<std::string> requireStringList(const nlohmann::json& obj, std::string_view key) {
  std::vector<std::string> out;
  // A bad element is reported under the list's key, without its index: ["a",1] under "tags" gives
  // "tags: not a string".
  for (const auto& element : requireArray(obj, key)) out.push_back(asString(element, key));
  return out;
}

std::vector<std::int64_t> requireIntList(const nlohmann::json& obj, std::string_view key) {
  std::vector<std::int64_t> out;
  for (const auto& element : requireArray(obj, key)) out.push_back(asInt(element, key));
  return out;
}

std::optional<std::string> optionalString(const nlohmann::json& obj, std::string_view key) {
  const auto& value = member(obj, key);
  if (value.is_null()) return std::nullopt;
  return asString(value, key);
}

std::optional<std::int64_t> optionalInt(const nlohmann::json& obj, std::string_view key) {
  const auto& value = member(obj, key);
  if (value.is_null()) return std::nullopt;
  return asInt(value, key);
}

std::optional<bool> optionalBool(const nlohmann::json& obj, std::string_view key) {
  const auto& value = member(obj, key);
  if (value.is_null()) return std::nullopt;
  return asBool(value, key);
}

std::string dump(const nlohmann::json& value) {
  // Compact output; invalid UTF-8 is replaced with U+FFFD, where the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvel_app::json_rules
