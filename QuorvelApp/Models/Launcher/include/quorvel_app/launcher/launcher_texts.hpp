/*
 * Holds the launcher's wording as compile-time constants, so a text changes in one place. The
 * views point at string literals, which live as long as the program, so they can be kept without
 * copying. Texts around a runtime value are split into a prefix and a suffix for the caller to
 * join.
 */
#pragma once
// Every fixed user-visible text of the launcher panel, in one place.

#include <string_view>

namespace quorvel_app::launcher::texts {

inline constexpr std::string_view searchPlaceholder = "搜索应用和命令";
inline constexpr std::string_view searchLabel = "搜索";
inline constexpr std::string_view argsPlaceholder = "输入参数后按 ↩";
inline constexpr std::string_view argsLabel = "参数";

// Names a settings path, as hiddenToast does, so these must change along with those pages.
inline constexpr std::string_view commandsUnavailable =
    "命令库无法打开，命令暂时不可用。可以在 设置 › 数据 中从备份恢复。";
inline constexpr std::string_view cannotOpen = "无法打开";
inline constexpr std::string_view cannotCopy = "无法复制";
inline constexpr std::string_view copied = "已复制";
inline constexpr std::string_view hiddenToast = "已隐藏，可在设置 › 应用中恢复";

// The brackets are split between the halves: with 重启 between them it reads 确定要「重启」吗？
inline constexpr std::string_view confirmPrefix = "确定要「";
inline constexpr std::string_view confirmSuffix = "」吗？";
inline constexpr std::string_view confirmInformative = "这个操作会打断你当前的工作。";
inline constexpr std::string_view confirmPrimary = "执行";
inline constexpr std::string_view confirmCancel = "取消";

// There are more titles than ItemAction values: copying, for one, has separate titles for a URL
// and a path.
inline constexpr std::string_view actionOpen = "打开";
// Linux has no Finder: the desktop's file manager shows the item (as ⌘ is Ctrl here).
inline constexpr std::string_view actionReveal = "在文件管理器中显示";
inline constexpr std::string_view actionTerminal = "在终端中打开";
inline constexpr std::string_view actionCopyUrl = "复制网址";
inline constexpr std::string_view actionCopyPath = "复制路径";
inline constexpr std::string_view actionEditCommand = "编辑命令…";
inline constexpr std::string_view actionSaveAsCommand = "保存为命令…";
inline constexpr std::string_view actionAlias = "起别名…";
inline constexpr std::string_view actionHide = "隐藏此项";
inline constexpr std::string_view actionQuit = "退出应用";

// The shortcut is spelled out here and in the tooltip, so both change together.
inline constexpr std::string_view hintLabel = "⋯ ⌘K";
inline constexpr std::string_view hintToolTip = "更多操作（⌘K；光标在输入末尾时也可以按 →）";
inline constexpr std::string_view hintAccessibleName = "更多操作";

// The spaces belong to the halves, so the caller adds only the number: 3 gives 松开鼠标，添加 3 个项目.
inline constexpr std::string_view dropOverlayPrefix = "松开鼠标，添加 ";
inline constexpr std::string_view dropOverlaySuffix = " 个项目";
inline constexpr std::string_view infoBarClose = "关闭";

// Log lines (not shown to the user).
inline constexpr std::string_view unknownInternalWindow = "unknown internal window";

}  // namespace quorvel_app::launcher::texts
