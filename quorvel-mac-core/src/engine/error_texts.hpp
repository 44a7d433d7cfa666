// User-visible sentences of the engine's error conversions and boundary.
#pragma once

#include <string_view>

namespace quorvel_mac_core::texts {

inline constexpr std::string_view kIoFailed = "读写文件失败";
inline constexpr std::string_view kDatabaseFailed = "数据库操作失败";

}  // namespace quorvel_mac_core::texts
