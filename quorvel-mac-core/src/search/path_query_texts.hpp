// User-visible sentences of path items.
#pragma once

#include <string_view>

namespace quorvel_mac_core::path_query::texts {

inline constexpr std::string_view kMissing = "{} · 不存在";
// Linux has no Finder: the desktop's file manager opens a folder, and the launcher's ⌘ keys are Ctrl here, as the
// launcher's own actions say.
inline constexpr std::string_view kFolder = "{} · ↩ 在文件管理器中打开 · Ctrl+T 在终端中打开";
inline constexpr std::string_view kFile = "{} · ↩ 打开 · Ctrl+T 在所在文件夹打开终端";

}  // namespace quorvel_mac_core::path_query::texts
