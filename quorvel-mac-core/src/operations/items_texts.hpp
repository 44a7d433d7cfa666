// User-visible sentences of search results.
#pragma once

#include <string>
#include <string_view>

namespace quorvel_mac_core::items::texts {

inline constexpr std::string_view kCreateSubtitle = "按 ↩ 新建一条命令";
inline std::string create_title(std::string_view trimmed_query) {
  return "创建命令 “" + std::string(trimmed_query) + "”";
}

}  // namespace quorvel_mac_core::items::texts
