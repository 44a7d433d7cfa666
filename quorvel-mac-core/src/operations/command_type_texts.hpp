// User-visible sentences of the command types.
#pragma once

#include <string>
#include <string_view>

namespace quorvel_mac_core::command_type::texts {

inline constexpr std::string_view kAppPath = "应用需要填写以 .app 结尾的完整路径";
inline constexpr std::string_view kNeedsScheme = "网址需要以协议开头，例如 https://";
// The braces in {query} are literal text shown to the user, since these constants are never passed
// through a formatter here. This sentence and the next cover opposite cases: a URL that has the
// placeholder, and a web search that lacks it.
inline constexpr std::string_view kUrlHasQuery = "网址里有 {query}，请把类型改为「网页搜索」";
inline constexpr std::string_view kSearchNeedsQuery = "网页搜索的网址里需要包含 {query}";
inline constexpr std::string_view kProgramPath = "程序需要填写可执行文件的完整路径（以 / 开头）";
inline constexpr std::string_view kEmptyScript = "终端命令的脚本不能为空";
inline constexpr std::string_view kNeedsTerminal = "请选择运行脚本的终端应用";
inline constexpr std::string_view kShortcutName = "请填写要运行的快捷指令名称";
inline constexpr std::string_view kPathNeeded = "请填写文件或文件夹的完整路径（以 / 或 ~/ 开头）";
inline constexpr std::string_view kNeedsOpener = "请选择用来打开它的应用";
// Returns an owning string because the label is spliced in twice: 应用 gives
// 按填写的内容会被识别为「应用」，请把类型改为「应用」.
inline std::string type_mismatch(std::string_view label) {
  return "按填写的内容会被识别为「" + std::string(label) + "」，请把类型改为「" + std::string(label) + "」";
}

}  // namespace quorvel_mac_core::command_type::texts
