// User-visible sentences of the settings.
#pragma once

#include <string_view>

namespace quorvel_mac_core::settings::texts {

// These numbers repeat kAllowedResults in Settings::validate(); a change there needs the same
// change here.
inline constexpr std::string_view kBadMaxResults = "结果数量只能是 5、8、12、20、30 或 50";
inline constexpr std::string_view kHotkeyNeedsModifier = "热键至少要包含 ⌘、⌃ 或 ⌥ 中的一个";
// The limit of 20 is also written out in Settings::validate().
inline constexpr std::string_view kTooManyRoots = "追加的扫描目录最多 20 个";
inline constexpr std::string_view kRootNotAbsolute = "扫描目录必须是完整路径（以 / 开头）";
inline constexpr std::string_view kNoTerminal = "请选择一个终端应用";
inline constexpr std::string_view kBadLastCheck = "上次检查更新时间无效";
inline constexpr std::string_view kUnreadable = "读取设置文件失败，本次使用默认设置";
inline constexpr std::string_view kDamaged = "设置文件损坏，已恢复默认设置，原文件已保留";
// The size is plain text here and in kTooLarge, not derived from kMaxFileBytes, so the sentences
// must be kept in step with that constant.
inline constexpr std::string_view kFileTooLarge = "设置文件超过 1 MiB，已恢复默认设置，原文件已保留";
inline constexpr std::string_view kSaveFailed = "保存设置失败";
inline constexpr std::string_view kTooLarge = "设置内容超过 1 MiB，无法保存";
inline constexpr std::string_view kNetworkRoot = "网络位置不能作为扫描目录";

}  // namespace quorvel_mac_core::settings::texts
