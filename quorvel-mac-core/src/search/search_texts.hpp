// User-visible words of search results.
#pragma once

#include <string_view>

namespace quorvel_mac_core::search::texts {

inline constexpr std::string_view kSystemSubtitle = "系统";
inline constexpr std::string_view kShortcutSubtitle = "快捷指令";
inline constexpr std::string_view kSubtitleSeparator = " · ";

}  // namespace quorvel_mac_core::search::texts
