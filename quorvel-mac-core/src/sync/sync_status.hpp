// The sync status line: what the menu bar and the account window show about syncing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/events.hpp"

namespace quorvel_mac_core::engine {
class Engine;
}

namespace quorvel_mac_core::sync_status {

// "已同步 · " and the age of that moment ("刚刚", "{} 分钟前", "{} 小时前", "{} 天前").
std::string synced_text(std::int64_t ms, std::int64_t now_ms);

// A signed 64-bit decimal with an optional sign; anything else is none.
std::optional<std::int64_t> parse_ms(std::string_view text);

// The status record from the helper's availability, the key-value table and the runner's last report.
Result<events::SyncStatus> sync_status(engine::Engine& engine);

}  // namespace quorvel_mac_core::sync_status
