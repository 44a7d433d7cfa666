// The items a search returns, made from the entries of the unified index when a result needs them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <quorvel_core/command.hpp>

#include "quorvel_mac_core/catalog.hpp"
#include "quorvel_mac_core/command_type.hpp"
#include "quorvel_mac_core/items.hpp"
#include "quorvel_mac_core/system_items.hpp"

namespace quorvel_mac_core::search {

std::string text_of(const std::filesystem::path& path);
std::string_view without_trailing_slashes(std::string_view text);

// `home` (may be null) stands for a leading "~" in icon paths.
items::Item command_item(const quorvel_core::Command& command, command_type::CommandType type, const char* home);
items::Item app_item(const catalog::AppEntry& entry);
items::Item system_item_of(const system_items::SystemItem& entry);
items::Item shortcut_item(const std::string& name);

}  // namespace quorvel_mac_core::search
