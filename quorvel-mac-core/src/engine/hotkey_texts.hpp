// User-visible sentences of the hotkey conflicts.
#pragma once

#include <string>

namespace quorvel_mac_core::hotkey::texts {

inline std::string spotlight_detail(const std::string& shown) { return "Spotlight 当前使用 " + shown + " 唤出"; }
inline std::string alfred_detail(const std::string& shown) { return "Alfred 当前使用 " + shown + " 唤出"; }

}  // namespace quorvel_mac_core::hotkey::texts
