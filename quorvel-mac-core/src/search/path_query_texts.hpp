// User-visible sentences of path items.
#pragma once

#include <string_view>

namespace quorvel_mac_core::path_query::texts {

inline constexpr std::string_view kMissing = "{} · 不存在";
inline constexpr std::string_view kFolder = "{} · ↩ 在访达中打开 · ⌘T 在终端中打开";
inline constexpr std::string_view kFile = "{} · ↩ 打开 · ⌘T 在所在文件夹打开终端";

}  // namespace quorvel_mac_core::path_query::texts
