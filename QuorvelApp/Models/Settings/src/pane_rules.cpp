/*
 * Supplies the fixed rules and wording of the settings panes as functions without changing state.
 * Enum values map to names, titles and symbols, ids map to groups, and counts or paths are put
 * into user-facing sentences. The models use the text helpers, so the phrasing stays in one place.
 */
#include "quorvel_app/settings/pane_rules.hpp"

#include <filesystem>

#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings {

// settingsPaneFrom() searches through these names, so each must be unique or a later pane could
// not be found by its name.
std::string_view rawValue(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::general: return "general";
    case SettingsPane::appearance: return "appearance";
    case SettingsPane::apps: return "apps";
    case SettingsPane::data: return "data";
    case SettingsPane::about: return "about";
  }
  // Reached only by a value outside the listed enumerators; the general pane is the fallback here
  // and in the two functions below.
  return "general";
}

std::string_view title(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::general: return texts::paneGeneral;
    case SettingsPane::appearance: return texts::paneAppearance;
    case SettingsPane::apps: return texts::paneApps;
    case SettingsPane::data: return texts::paneData;
    case SettingsPane::about: return texts::paneAbout;
  }
  return texts::paneGeneral;
}

std::string_view symbol(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::general: return "gearshape";
    case SettingsPane::appearance: return "paintpalette";
    case SettingsPane::apps: return "square.grid.2x2";
    case SettingsPane::data: return "externaldrive";
    case SettingsPane::about: return "info.circle";
  }
  return "gearshape";
}

// The match is exact and case-sensitive: "about" gives the about pane, while "About" gives no
// value.
std::optional<SettingsPane> settingsPaneFrom(std::string_view raw) {
  for (SettingsPane pane : kSettingsPanes)
    if (rawValue(pane) == raw) return pane;
  return std::nullopt;
}

// The order matters: a missing folder is reported as missing even if it is built in or disabled,
// and enabled is considered only for built-in folders.
std::string_view rootStatusLine(bool exists, bool builtin, bool enabled) {
  if (!exists) return texts::rootMissing;
  if (!builtin) return texts::rootExtra;
  return enabled ? texts::rootBuiltin : texts::rootBuiltinDisabled;
}

// Prefixes include the final dot. "sys.pane.sound" goes to panes, "sys.settings" must match in
// full, and "sys.sleep" falls through to actions.
SystemItemGroup systemItemGroup(std::string_view id) {
  if (id.starts_with("quorvel.")) return SystemItemGroup::quorvel;
  if (id == "sys.settings" || id.starts_with("sys.pane.")) return SystemItemGroup::panes;
  return SystemItemGroup::actions;
}

std::string_view groupHeader(SystemItemGroup group) {
  switch (group) {
    case SystemItemGroup::panes: return texts::groupPanes;
    case SystemItemGroup::actions: return texts::groupActions;
    case SystemItemGroup::quorvel: return texts::groupQuorvel;
  }
  return texts::groupActions;
}

// Built on first use and kept for the life of the program, so the returned reference stays valid.
// The array size must follow the rows: too many do not compile, and too few leave blank entries at
// the end.
const std::array<ShortcutRow, 13>& shortcutRows() {
  static const std::array<ShortcutRow, 13> rows = {{
      {"打开选中的结果", "↩"},
      {"打开第 1–9 个结果", "⌘1 – ⌘9"},
      {"为命令输入参数", "Tab"},
      {"更多操作", "⌘K / →"},
      {"在文件管理器中显示", "⌘↩"},
      {"在终端中打开文件夹", "⌘T"},
      {"复制路径或网址", "⌘C"},
      {"起别名 / 编辑命令", "⌘E"},
      {"新建命令", "⌘N"},
      {"命令管理器", "⌘L"},
      {"设置", "⌘,"},
      {"清空输入；输入为空时隐藏", "Esc"},
      {"隐藏启动器", "⌘W"},
  }};
  return rows;
}

std::string exportedToast(std::int64_t count) { return "已导出 " + std::to_string(count) + " 条命令"; }
std::string importedHabitsToast(std::int64_t count) { return "已导入 " + std::to_string(count) + " 条输入习惯"; }
std::string clearedHabitsToast(std::int64_t count) { return "已清除 " + std::to_string(count) + " 条输入习惯"; }
std::string alfredFoundText(std::int64_t habits) {
  return "检测到 Alfred，有 " + std::to_string(habits) + " 条学习记录（只读取，不会修改 Alfred）";
}
// The message names only the last path component, not the whole path.
std::string cannotOpenFolderText(const std::string& path) {
  std::filesystem::path folder(path);
  if (!folder.has_filename()) folder = folder.parent_path();  // "/data/Quorvel/" names "Quorvel" too
  return "无法打开“" + folder.filename().string() + "”";
}
std::string upToDateTitle(std::string_view version) { return "已是最新版本（v" + std::string(version) + "）"; }
std::string availableTitle(std::string_view version) { return "发现新版本 v" + std::string(version); }
std::string welcomeTitle(std::string_view appName) { return std::string(texts::welcomePrefix) + std::string(appName); }

// Returns a view into text, so the caller's string must outlive it. For two spaces, "a b" and a
// tab, begin is 2 and end is 4, giving length 3 and the result "a b". Line breaks are not trimmed.
std::string_view trimSpacesAndTabs(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace quorvel_app::settings
