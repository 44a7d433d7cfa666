// Number reading shared by the engine's JSON readers. A value tree built in code holds small non-negative
// integers as signed numbers, parsed text as unsigned ones; both count as the same integer.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace quorvel_mac_core::json_read {

inline std::optional<std::uint64_t> as_unsigned(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace quorvel_mac_core::json_read
