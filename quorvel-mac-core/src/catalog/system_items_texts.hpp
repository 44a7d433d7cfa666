// User-visible sentences of the built-in system items.
#pragma once

#include <string_view>

namespace quorvel_mac_core::system_items::texts {

inline constexpr std::string_view kCatalogDamaged = "内置系统项文件已损坏";

}  // namespace quorvel_mac_core::system_items::texts
