#pragma once
// JSON reading for text that comes from outside the process: a key given twice, a string that is not UTF-8 or
// nesting deeper than the caller allows makes the whole text unreadable, instead of being resolved silently.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel_core {

inline constexpr std::size_t default_json_depth = 512;

// Parses one JSON text. The error is an English description meant for logs; callers answer with their own message.
std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text,
                                                             std::size_t max_depth = default_json_depth);

// Compact text, non-ASCII written as UTF-8 rather than escaped. Never throws: bytes that are not UTF-8 are
// replaced with U+FFFD.
std::string dump_json(const nlohmann::json& value);

}  // namespace quorvel_core
