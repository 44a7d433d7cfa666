#pragma once
// The fixed user-visible texts of the shell's own views.

#include <string_view>

namespace quorvel_app::shell_views::texts {

inline constexpr std::string_view locationTitle = "请先把 Quorvel 移到“应用程序”文件夹";
inline constexpr std::string_view locationMessage =
    "Quorvel 正在从磁盘映像或下载位置运行，macOS 会把它放在一个临时位置，登录时启动、服务菜单等功能可能无法正常工作。"
    "请退出 Quorvel，把它拖到“应用程序”文件夹，再从那里打开。";
inline constexpr std::string_view locationQuit = "退出并打开“应用程序”文件夹";
inline constexpr std::string_view locationContinue = "继续使用";

inline constexpr std::string_view placeholderNote = "这个窗口还在建设中。";

}  // namespace quorvel_app::shell_views::texts
