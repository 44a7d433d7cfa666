// User-visible sentences of mac.db.
#pragma once

#include <string_view>

namespace quorvel_mac_core::macdb::texts {

inline constexpr std::string_view kNewerVersion = "数据文件来自更新版本的 Quorvel，请升级后再使用";
inline constexpr std::string_view kCacheDamaged = "应用缓存已损坏";
inline constexpr std::string_view kBackupFailed = "备份数据文件失败";
// The file name is spelled out in this sentence, so it has to follow the mac.db name that
// DataDirs::resolve gives the database.
inline constexpr std::string_view kDiskFullAtOpen =
    "磁盘空间不足，使用数据文件（mac.db）无法打开。请释放磁盘空间后重新打开 Quorvel";

}  // namespace quorvel_mac_core::macdb::texts
