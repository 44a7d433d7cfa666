// User-visible sentences of launch plans.
#pragma once

#include <string_view>

namespace quorvel_mac_core::launch::texts {

// The “{}” is a slot for the application's name and must be filled before the sentence is shown.
inline constexpr std::string_view kAppMissing = "找不到应用“{}”，它可能已被删除或移动。可以编辑这条命令修改目标。";
inline constexpr std::string_view kOpenWithMissing =
    "找不到用来打开“{}”的应用，它可能已被删除。可以编辑这条命令重新选择打开方式。";
inline constexpr std::string_view kTerminalMissing = "找不到终端应用“{}”，可以在命令里换一个终端";
// Has no slot, so it can be shown as it stands.
inline constexpr std::string_view kShortcutInputFailed = "无法为快捷指令准备输入内容，请检查磁盘空间后重试";

}  // namespace quorvel_mac_core::launch::texts
