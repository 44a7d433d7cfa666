/*
 * Builds the app's user-facing Chinese text by plain concatenation, keeping no state. Texts that
 * name the app go through appName, which asks AppMode on each call, so they all follow the
 * development mode together. Lookups by code fall back to a general phrase for a value they do not
 * list. Numbers and preformatted sizes are inserted as given.
 */
#include "quorvel_app/shell/copy.hpp"

#include "quorvel_app/shell/launch_options.hpp"

namespace quorvel_app {
namespace {

// Puts the separator only between parts: a, b, c with "-" gives a-b-c, one part comes back
// unchanged, and no parts give an empty string.
std::string joinedWith(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string Copy::appName() { return AppMode::isDev() ? "Quorvel Dev" : "Quorvel"; }

std::string Copy::quitTitle() { return "退出 " + appName(); }

std::string Copy::startupFailedTitle() { return appName() + " 无法启动"; }

std::string Copy::dataFolderDenied(std::string_view folder) {
  return "没有权限写入数据文件夹“" + std::string(folder) + "”。请检查这个文件夹的权限，然后重新打开 " + appName() +
         "。";
}

std::string Copy::dataFolderFull(std::string_view folder) {
  return "磁盘空间不足，无法使用数据文件夹“" + std::string(folder) + "”。请清理磁盘空间后重新打开 " + appName() + "。";
}

std::string Copy::dataFolderUnusable(std::string_view folder) {
  return "无法使用数据文件夹“" + std::string(folder) + "”。请确认这个位置是一个可以写入的文件夹。";
}

std::string Copy::dataFolderInUse(std::string_view folder) {
  return "另一个程序正在使用数据文件夹“" + std::string(folder) + "”，" + appName() +
         " 无法打开它。请退出那个程序，然后重新打开 " + appName() + "。";
}

std::string Copy::accountWindowTitle() { return appName() + " · 账户与同步"; }

// An empty second part drops the comma too, so the text never ends in a dangling "，".
std::string Copy::joined(std::string_view first, std::string_view second) {
  if (second.empty()) return std::string(first);
  return std::string(first) + "，" + std::string(second);
}

// The comparison is exact and case-sensitive; an unlisted verdict reads as not found.
std::string Copy::dropStatus(std::string_view verdict) {
  if (verdict == "found") return "可以搜到";
  if (verdict == "hidden") return "已被隐藏";
  if (verdict == "outside_roots") return "不在扫描目录里";
  if (verdict == "duplicate") return "重复的应用";
  if (verdict == "not_an_app") return "不是应用";
  if (verdict == "unreadable") return "无法读取";
  return "没有找到";
}

std::string Copy::rescanSummary(std::int64_t apps, std::int64_t added) {
  return "发现 " + std::to_string(apps) + " 个应用（新增 " + std::to_string(added) + "）";
}

// Names the owners first, then where to change each one's hot key, in the same order. Owners
// "Spotlight" and "Alfred" give "Spotlight 和 Alfred" and then "系统设置 › 键盘 › 键盘快捷键或Alfred 偏好设置".
// Spotlight is the exception because its shortcut lives in the system settings. Expects at least
// one owner, since the sentence begins with them.
std::string Copy::hotkeyConflict(const std::vector<std::string>& owners, std::string_view hotkey) {
  std::vector<std::string> places;
  places.reserve(owners.size());
  for (const auto& owner : owners) {
    places.push_back(owner == "Spotlight" ? std::string("系统设置 › 键盘 › 键盘快捷键") : owner + " 偏好设置");
  }
  return joinedWith(owners, " 和 ") + " 当前也使用 " + std::string(hotkey) + "。请在 " + joinedWith(places, "或") +
         "中更换它的热键，或给 " + appName() + " 换一个热键。";
}

std::string Copy::backupLine(std::string_view modified, std::int64_t commands, std::string_view size) {
  return std::string(modified) + " · " + std::to_string(commands) + " 条命令 · " + std::string(size);
}

// Any source not listed is labelled as a file import.
std::string Copy::sourceLabel(std::string_view source) {
  if (source == "drop") return "来源：拖入的项目";
  if (source == "services") return "来源：服务菜单";
  if (source == "alfred") return "来源：Alfred 输入习惯";
  if (source == "cloud") return "来源：从云端恢复命令";
  return "来源：导入文件";
}

// Four counts of one type, shown in parameter order, zeros included: 1, 0, 2, 3 gives "新增 1 · 覆盖 0
// · 保留两者 2 · 跳过 3".
std::string Copy::reviewSummary(std::int64_t add, std::int64_t overwrite, std::int64_t keepBoth, std::int64_t skip) {
  return "新增 " + std::to_string(add) + " · 覆盖 " + std::to_string(overwrite) + " · 保留两者 " +
         std::to_string(keepBoth) + " · 跳过 " + std::to_string(skip);
}

// Without a name the title speaks of "this item" instead of showing empty quotation marks.
std::string Copy::addTitle(std::string_view name) {
  if (name.empty()) return "添加这一项";
  return "添加“" + std::string(name) + "”";
}

std::string Copy::commandSaved(std::string_view alias) { return "已保存“" + std::string(alias) + "”"; }

std::string Copy::reviewApplied(std::int64_t count) { return "已添加 " + std::to_string(count) + " 条命令"; }

std::string Copy::commandsRecovered(std::int64_t count) { return "已恢复 " + std::to_string(count) + " 条命令"; }

}  // namespace quorvel_app
