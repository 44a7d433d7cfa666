// User-visible sentences of dropped files.
#pragma once

#include <string_view>

namespace quorvel_mac_core::drop::texts {

inline constexpr std::string_view kMissing = "找不到“{}”，它可能已被移动或删除";
inline constexpr std::string_view kUnreadableApp = "无法读取应用“{}”的信息";
inline constexpr std::string_view kTooMany = "一次最多添加 {} 个项目，其余 {} 个没有读取";

}  // namespace quorvel_mac_core::drop::texts
