#pragma once
// Texts of the engine–helper line protocol that either side may show or answer with.

#include <string_view>

namespace quorvel_sync::ipc::texts {

inline constexpr std::string_view communication_failed = "同步组件通信出错，请重启 Quorvel 后重试";
inline constexpr std::string_view line_too_long = "同步组件消息过大（超过 32 MiB）";
inline constexpr std::string_view line_malformed = "同步组件消息格式不正确";

}  // namespace quorvel_sync::ipc::texts
