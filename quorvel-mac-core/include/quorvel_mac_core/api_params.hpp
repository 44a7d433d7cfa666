// Reading operation parameters with the fixed error sentences the front end shows.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/json_read.hpp"
#include "quorvel_mac_core/logging.hpp"
#include "quorvel_mac_core/settings.hpp"

namespace quorvel_mac_core::api {

using Json = nlohmann::json;
// The `items` of batch operations: [id, revision] pairs in the caller's order.
using Selection = std::vector<std::pair<std::int64_t, std::int64_t>>;

// How one parameter type is read from its JSON form; nothing when the form is wrong.
template <class T>
struct ParamForm;

template <>
struct ParamForm<std::string> {
  static std::optional<std::string> read(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
  }
};
template <>
struct ParamForm<std::filesystem::path> {
  static std::optional<std::filesystem::path> read(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    return std::filesystem::path(v.get<std::string>());
  }
};
template <>
struct ParamForm<bool> {
  static std::optional<bool> read(const Json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
  }
};
template <>
struct ParamForm<std::int64_t> {
  static std::optional<std::int64_t> read(const Json& v);
};
template <>
struct ParamForm<std::uint32_t> {
  static std::optional<std::uint32_t> read(const Json& v);
};
template <>
struct ParamForm<std::uint64_t> {
  static std::optional<std::uint64_t> read(const Json& v) { return json_read::as_unsigned(v); }
};
template <class T>
struct ParamForm<std::vector<T>> {
  static std::optional<std::vector<T>> read(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<T> out;
    for (const auto& item : v) {
      auto one = ParamForm<T>::read(item);
      if (!one) return std::nullopt;
      out.push_back(std::move(*one));
    }
    return out;
  }
};
template <>
struct ParamForm<std::array<std::string, 4>> {
  static std::optional<std::array<std::string, 4>> read(const Json& v);
};
template <>
struct ParamForm<Selection> {
  static std::optional<Selection> read(const Json& v);
};
template <>
struct ParamForm<settings::Settings> {
  static std::optional<settings::Settings> read(const Json& v);
};
template <>
struct ParamForm<settings::HotkeySpec> {
  static std::optional<settings::HotkeySpec> read(const Json& v);
};
template <>
struct ParamForm<logging::Level> {
  static std::optional<logging::Level> read(const Json& v);
};

CoreError invalid(std::string message);
CoreError missing_param(std::string_view name);
CoreError malformed_param(std::string_view name);
// not_found "这个条目已不存在，请重新搜索".
CoreError gone();

// The named parameter, required.
template <class T>
Result<T> param(const Json& params, std::string_view name) {
  if (!params.is_object()) return std::unexpected(missing_param(name));
  auto it = params.find(name);
  if (it == params.end()) return std::unexpected(missing_param(name));
  auto value = ParamForm<T>::read(*it);
  if (!value) return std::unexpected(malformed_param(name));
  return std::move(*value);
}

// The named parameter, or nothing when absent or null; a malformed value is still an error.
template <class T>
Result<std::optional<T>> optional(const Json& params, std::string_view name) {
  if (!params.is_object()) return std::optional<T>();
  auto it = params.find(name);
  if (it == params.end() || it->is_null()) return std::optional<T>();
  auto value = ParamForm<T>::read(*it);
  if (!value) return std::unexpected(malformed_param(name));
  return std::optional<T>(std::move(*value));
}

// The required `items`.
Result<Selection> selection(const Json& params);

// Wall-clock milliseconds since the Unix epoch; 0 before it.
std::int64_t now_ms();

// A new folder <parent>/<name>, or <name>-2 … <name>-99 when taken.
Result<std::filesystem::path> unique_dir(const std::filesystem::path& parent, const std::string& name);

}  // namespace quorvel_mac_core::api
