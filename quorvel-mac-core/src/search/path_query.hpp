// A path typed or pasted into the launcher (absolute, under "~", quoted, shell-escaped or a file URL) becomes
// one "path" item that opens it; the unified index is not asked then.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_mac_core/items.hpp"

namespace quorvel_mac_core::path_query {

inline constexpr std::string_view kKeyPrefix = "path:";

// The absolute path a query names, or nothing when it is not a path query. A NUL anywhere, given or
// percent-decoded, means no path at all.
std::optional<std::filesystem::path> parse(std::string_view query, const std::filesystem::path& home);

// The item of a parsed path; whether it exists is read now (links followed).
items::Item item(const std::filesystem::path& path, const std::filesystem::path& home);

// The path as shown, with the home folder written "~".
std::string abbreviate(const std::filesystem::path& path, const std::filesystem::path& home);

// The path of a "path:" key; nothing for another key or one whose path holds a NUL.
std::optional<std::filesystem::path> path_of_key(std::string_view key);

}  // namespace quorvel_mac_core::path_query
