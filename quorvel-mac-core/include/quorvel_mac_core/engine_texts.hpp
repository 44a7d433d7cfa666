// User-visible sentences of engine start-up.
#pragma once

#include <string_view>

namespace quorvel_mac_core::engine::texts {

inline constexpr std::string_view kLibraryUnavailable = "命令库无法打开，请在恢复窗口中选择备份恢复";
inline constexpr std::string_view kSystemItemsUnavailable =
    "内置系统项读取失败，系统设置等条目暂时搜不到。重新安装 Quorvel 可以修复";

}  // namespace quorvel_mac_core::engine::texts
