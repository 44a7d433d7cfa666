#pragma once
// Small pure rules the settings panes share: pane list, status lines, groups and composed texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_app::settings {

enum class SettingsPane { general, appearance, apps, data, about };

inline constexpr std::array<SettingsPane, 5> kSettingsPanes = {
    SettingsPane::general, SettingsPane::appearance, SettingsPane::apps, SettingsPane::data, SettingsPane::about};

std::string_view rawValue(SettingsPane pane);
std::string_view title(SettingsPane pane);
std::string_view symbol(SettingsPane pane);
std::optional<SettingsPane> settingsPaneFrom(std::string_view raw);

// The status line under a scan root of the Apps pane.
std::string_view rootStatusLine(bool exists, bool builtin, bool enabled);

enum class SystemItemGroup { panes, actions, quorvel };
inline constexpr std::array<SystemItemGroup, 3> kSystemItemGroups = {SystemItemGroup::panes, SystemItemGroup::actions,
                                                                     SystemItemGroup::quorvel};
SystemItemGroup systemItemGroup(std::string_view id);
std::string_view groupHeader(SystemItemGroup group);

struct ShortcutRow {
  std::string_view title;
  std::string_view keys;
};
// The launcher's keyboard shortcuts as the General pane lists them.
const std::array<ShortcutRow, 13>& shortcutRows();

// Composed texts.
std::string exportedToast(std::int64_t count);         // "已导出 N 条命令"
std::string importedHabitsToast(std::int64_t count);   // "已导入 N 条输入习惯"
std::string clearedHabitsToast(std::int64_t count);    // "已清除 N 条输入习惯"
std::string alfredFoundText(std::int64_t habits);      // "检测到 Alfred，有 N 条学习记录（…）"
std::string upToDateTitle(std::string_view version);   // "已是最新版本（vX）"
std::string availableTitle(std::string_view version);  // "发现新版本 vX"
std::string welcomeTitle(std::string_view appName);    // "欢迎使用 Quorvel"
// A folder the desktop did not open, named by its last component as every failed open is: "无法打开“Quorvel”".
std::string cannotOpenFolderText(const std::string& path);

// Trims spaces and tabs at both ends (the diagnosis check button's rule).
std::string_view trimSpacesAndTabs(std::string_view text);

}  // namespace quorvel_app::settings
