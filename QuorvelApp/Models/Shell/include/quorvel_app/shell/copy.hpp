#pragma once
// Interface texts composed from data or shared by several windows. Pure functions (the app name follows the app
// mode); numbers in plain decimal digits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_app {

struct Copy {
  // "Quorvel", or "Quorvel Dev" in the development mode.
  static std::string appName();
  // "退出 " + appName.
  static std::string quitTitle();
  // appName + " · 账户与同步".
  static std::string accountWindowTitle();
  // first + "，" + second, or first alone when second is empty.
  static std::string joined(std::string_view first, std::string_view second);
  // The label of an application diagnosis verdict ("没有找到" for an unknown code).
  static std::string dropStatus(std::string_view verdict);
  // "发现 N 个应用（新增 M）".
  static std::string rescanSummary(std::int64_t apps, std::int64_t added);
  // The sentence naming who else uses the hot key and where to change it.
  static std::string hotkeyConflict(const std::vector<std::string>& owners, std::string_view hotkey);
  // modified + " · " + N + " 条命令 · " + size.
  static std::string backupLine(std::string_view modified, std::int64_t commands, std::string_view size);
  // The label of a review source ("来源：导入文件" for an unknown source).
  static std::string sourceLabel(std::string_view source);
  // "新增 a · 覆盖 o · 保留两者 k · 跳过 s".
  static std::string reviewSummary(std::int64_t add, std::int64_t overwrite, std::int64_t keepBoth, std::int64_t skip);
  // "添加这一项" for an empty name, else "添加“name”".
  static std::string addTitle(std::string_view name);

  // The title of the window a fatal start-up failure shows: appName + " 无法启动".
  static std::string startupFailedTitle();
  // Why the data folder cannot carry the single-instance lock, naming the folder.
  static std::string dataFolderDenied(std::string_view folder);    // permissions or a read-only file system
  static std::string dataFolderFull(std::string_view folder);      // no space left
  static std::string dataFolderUnusable(std::string_view folder);  // anything else
  // The lock is held, but no instance of the app answers for the folder: another program holds it.
  static std::string dataFolderInUse(std::string_view folder);

  // Confirmations the app shows on its toast panel.
  static std::string commandSaved(std::string_view alias);   // "已保存“alias”"
  static std::string reviewApplied(std::int64_t count);      // "已添加 N 条命令"
  static std::string commandsRecovered(std::int64_t count);  // "已恢复 N 条命令"
};

}  // namespace quorvel_app
