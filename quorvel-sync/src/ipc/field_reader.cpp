/*
 * Turns the fields of one JSON object or array into typed values. Each typed read finds its
 * element through `next`, directly or by way of `required`, then checks the type and range. A
 * mismatch sets `failed_`, after which `next` finds nothing and later reads return their empty or
 * fallback values. Such values look like real ones, so only `done()` tells them apart. The reader
 * keeps a reference, so the JSON value must outlive it.
 */
#include "ipc/field_reader.hpp"

#include <limits>

namespace quorvel_sync::ipc::detail {

using json = nlohmann::json;

std::optional<std::uint64_t> as_u64(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Reached by integers stored as signed, such as one built from a C++ `int`; -1 gives nothing,
  // and so does 1.0, which is a float.
  if (value.is_number_integer()) {
    const auto signed_value = value.get<std::int64_t>();
    if (signed_value >= 0) return static_cast<std::uint64_t>(signed_value);
  }
  return std::nullopt;
}

std::optional<std::int64_t> as_i64(const json& value) {
  // Unsigned goes first because `is_number_integer` is true for it too: 9223372036854775808 would
  // otherwise come out negative.
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(unsigned_value);
    }
    return std::nullopt;
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

FieldReader::FieldReader(const json& value) : value_(value) {
  if (!value.is_object() && !value.is_array()) fail();
}

const json* FieldReader::next(std::string_view key) {
  if (failed_) return nullptr;
  if (value_.is_array()) {
    // Arrays ignore the key, and the position advances even past the end, so a short array reads
    // as missing trailing fields.
    const std::size_t index = position_++;
    return index < value_.size() ? &value_[index] : nullptr;
  }
  const auto found = value_.find(key);
  return found == value_.end() ? nullptr : &*found;
}

const json* FieldReader::required(std::string_view key) {
  const json* value = next(key);
  if (value == nullptr || value->is_null()) {
    fail();
    return nullptr;
  }
  return value;
}

std::string FieldReader::text(std::string_view key) {
  const json* value = required(key);
  if (value == nullptr) return {};
  if (!value->is_string()) {
    fail();
    return {};
  }
  return value->get<std::string>();
}

std::optional<std::string> FieldReader::optional_text(std::string_view key) {
  const json* value = next(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) {
    fail();
    return std::nullopt;
  }
  return value->get<std::string>();
}

bool FieldReader::boolean(std::string_view key) {
  const json* value = required(key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) {
    fail();
    return false;
  }
  return value->get<bool>();
}

bool FieldReader::boolean_or(std::string_view key, bool fallback) {
  const json* value = next(key);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) {
    fail();  // null included: only a missing key takes the default
    return fallback;
  }
  return value->get<bool>();
}

std::uint64_t FieldReader::u64(std::string_view key) {
  const json* value = required(key);
  if (value == nullptr) return 0;
  const auto number = as_u64(*value);
  if (!number) fail();
  return number.value_or(0);
}

std::uint32_t FieldReader::u32(std::string_view key) {
  const json* value = required(key);
  if (value == nullptr) return 0;
  const auto number = as_u64(*value);
  // The range is checked before the cast, which would turn 4294967296 into 0.
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) {
    fail();
    return 0;
  }
  return static_cast<std::uint32_t>(*number);
}

std::int64_t FieldReader::i64(std::string_view key) {
  const json* value = required(key);
  if (value == nullptr) return 0;
  const auto number = as_i64(*value);
  if (!number) fail();
  return number.value_or(0);
}

std::optional<std::int64_t> FieldReader::optional_i64(std::string_view key) {
  const json* value = next(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  const auto number = as_i64(*value);
  // A wrong type returns nothing, just as absence does, but also marks the failure.
  if (!number) fail();
  return number;
}

std::optional<json> FieldReader::any(std::string_view key) {
  const json* value = next(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  // This is a copy, so it stays usable after the source is wiped or destroyed.
  return *value;
}

bool FieldReader::done() const {
  if (failed_) return false;
  // Three reads of a four-element array leave position 3 below size 4, so the extra element is
  // refused; unknown object keys are not.
  return !value_.is_array() || position_ >= value_.size();
}

}  // namespace quorvel_sync::ipc::detail
