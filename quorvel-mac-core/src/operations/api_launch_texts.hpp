// User-visible sentences of the launch and item operations.
#pragma once

#include <string>
#include <string_view>

namespace quorvel_mac_core::api::texts {

inline constexpr std::string_view kRevealUrl = "网址没有可显示的位置";
inline constexpr std::string_view kRevealNothing = "这个条目没有可显示的位置";
inline constexpr std::string_view kRevealMissing = "找不到这个文件，它可能已被删除或移动";
inline constexpr std::string_view kNoTerminalFolder = "这一项没有可以在终端中打开的文件夹";
// Takes the path already shortened by abbreviate, so a file x in the home folder reads 找不到“~/x”.
inline std::string missing_path(std::string_view shown) { return "找不到“" + std::string(shown) + "”"; }
// The id is the bundle id from the settings, shown as stored because no app was found to supply a
// name.
inline std::string no_terminal(std::string_view id) {
  return "找不到终端应用“" + std::string(id) + "”，可以在 设置 › 通用 中换一个终端";
}

}  // namespace quorvel_mac_core::api::texts
