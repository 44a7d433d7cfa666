#pragma once
// Reads one message out of a JSON value by the protocol's rules: keys by exact name, unknown keys skipped, null
// for an optional key is absence, integers only whole and in range. A value may also be an array holding the
// fields in declared order, so callers ask for the fields in declared order. The first failure sticks; the
// caller checks `done()` once at the end and uses nothing on failure.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_sync::ipc::detail {

class FieldReader {
 public:
  explicit FieldReader(const nlohmann::json& value);

  std::string text(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  bool boolean(std::string_view key);
  bool boolean_or(std::string_view key, bool fallback);
  std::uint32_t u32(std::string_view key);
  std::uint64_t u64(std::string_view key);
  std::int64_t i64(std::string_view key);
  std::optional<std::int64_t> optional_i64(std::string_view key);
  // Any JSON value; null counts as absent.
  std::optional<nlohmann::json> any(std::string_view key);

  // A list whose elements are messages of type T (read with T::read); `fallback` when missing, if given.
  template <class T>
  std::vector<T> list(std::string_view key, bool empty_when_missing = false) {
    std::vector<T> out;
    const nlohmann::json* value = next(key);
    if (value == nullptr || value->is_null()) {
      if (!(value == nullptr && empty_when_missing)) fail();
      return out;
    }
    if (!value->is_array()) {
      fail();
      return out;
    }
    out.reserve(value->size());
    for (const auto& element : *value) {
      auto item = T::read(element);
      if (!item) {
        fail();
        return {};
      }
      out.push_back(std::move(*item));
    }
    return out;
  }

  // True when every field read and, for the array form, no element was left over.
  bool done() const;

 private:
  const nlohmann::json* next(std::string_view key);
  const nlohmann::json* required(std::string_view key);
  void fail() { failed_ = true; }

  const nlohmann::json& value_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

// Integer conversions shared with the frame reader.
std::optional<std::uint64_t> as_u64(const nlohmann::json& value);
std::optional<std::int64_t> as_i64(const nlohmann::json& value);

}  // namespace quorvel_sync::ipc::detail
