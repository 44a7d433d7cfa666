/*
 * Keeps the wording as inline constexpr views of string literals, so users in different source
 * files share one object, nothing is built at start-up and the text stays valid for the whole run.
 * Code that needs an owned string makes one from the view, as AppsPaneModel does with
 * std::string(texts::unhidden). Some entries are prefixes that a run-time value completes; these
 * carry their own closing space or full-width colon. The `components` table near the end is the
 * one entry with structure: it pairs a name with a licence text.
 */
#pragma once
// Every user-visible text of the settings window, its panes, onboarding and the update checker.

#include <string_view>

namespace quorvel_app::settings::texts {

// Store and window
inline constexpr std::string_view saveFailed = "保存设置失败";
// Lengths of these views are byte counts, not character counts: this text has three characters,
// but size() gives 9 in UTF-8. Cutting one by index can split a character.
inline constexpr std::string_view saved = "已保存";
inline constexpr std::string_view notSavedTitle = "设置没有保存";
inline constexpr std::string_view operationFailedTitle = "操作没有完成";
inline constexpr std::string_view malformedReply = "返回数据格式不正确";
inline constexpr std::string_view windowTitle = "设置";
// In place of the settings or onboarding window when the settings cannot be read
inline constexpr std::string_view settingsUnreadable = "这个窗口要用到你的设置，但现在读不到它们。";
// Ends in a full-width colon, which brings its own spacing, so the reason is meant to follow
// directly with no space added.
inline constexpr std::string_view reasonPrefix = "原因：";
// Restarting is the way out because SettingsStore asks for the settings once, while it is being
// created, and declares no method that reads them again.
inline constexpr std::string_view settingsUnreadableAdvice =
    "启动器、命令管理器和恢复窗口仍然可以使用。退出后重新打开 Quorvel，它会重新读取设置。";

// Panes
inline constexpr std::string_view paneGeneral = "通用";
inline constexpr std::string_view paneAppearance = "外观";
inline constexpr std::string_view paneApps = "应用";
inline constexpr std::string_view paneData = "数据";
inline constexpr std::string_view paneAbout = "关于";

// General pane
inline constexpr std::string_view sectionLauncher = "启动器";
inline constexpr std::string_view hotkeyRow = "唤出热键";
inline constexpr std::string_view recording = "请按下组合键…";
inline constexpr std::string_view positionRow = "面板位置";
inline constexpr std::string_view positionPointer = "鼠标所在屏幕";
inline constexpr std::string_view positionMain = "主屏幕";
inline constexpr std::string_view positionRemember = "上次的位置";
inline constexpr std::string_view maxResultsRow = "最多显示条数";
inline constexpr std::string_view clearOnHide = "隐藏时清空输入";
inline constexpr std::string_view asciiInput = "唤出时切换到英文输入";
inline constexpr std::string_view sounds = "唤出和隐藏时播放提示音";
inline constexpr std::string_view sectionApplication = "应用程序";
inline constexpr std::string_view loginItem = "登录时启动";
// Approval is a separate state from loginErrorTitle below: here the item was added and the user
// has a step left to take, while the error title is for a change that did not go through.
inline constexpr std::string_view loginApprovalTitle = "需要在系统设置中允许";
inline constexpr std::string_view loginApprovalMessage = "登录项已添加，但系统还没有允许它在登录时运行。";
inline constexpr std::string_view openSystemSettings = "打开系统设置";
inline constexpr std::string_view loginErrorTitle = "无法更改登录项";
inline constexpr std::string_view menuBarIcon = "在菜单栏显示图标";
inline constexpr std::string_view sectionTerminal = "终端";
inline constexpr std::string_view terminalFooter =
    "⌘T 用这个终端打开文件夹，新建终端命令也默认用它。打开新窗口还是新标签由终端自己决定。";
inline constexpr std::string_view terminalRow = "在终端中打开时使用";
// Labels for display. The chooser itself works with the keys "terminal", "iterm" and "other" from
// terminalChoiceKey, so rewording a label does not touch what is saved. The ellipsis of the third
// signals a further question: chooseTerminal answers false for "other" so that the view can ask
// for an application.
inline constexpr std::string_view terminalDefault = "终端";
inline constexpr std::string_view terminalITerm = "iTerm";
inline constexpr std::string_view terminalOther = "其他…";
inline constexpr std::string_view sectionShortcuts = "启动器快捷键";
// The two adjacent literals are joined into one text, with no space or line break between them.
// The curly quotes around the typed words are ordinary characters and need no escaping, unlike a
// straight quote.
inline constexpr std::string_view shortcutsFooter =
    "→ 只在光标位于输入末尾时打开更多操作。直接输入或粘贴路径（/… 或 ~/…）：↩ 打开，⌘T 在终端中打开。"
    "也可以输入“设置”“命令管理器”或“新建命令”打开对应窗口。";
inline constexpr std::string_view sectionAccount = "账户";
inline constexpr std::string_view accountEntryHidden = "隐藏账户入口";
inline constexpr std::string_view accountRow = "账户与同步";
inline constexpr std::string_view openAccount = "打开账户中心";

// Appearance pane
inline constexpr std::string_view sectionAppearance = "外观";
inline constexpr std::string_view appearanceSystem = "跟随系统";
inline constexpr std::string_view appearanceLight = "浅色";
inline constexpr std::string_view appearanceDark = "深色";
inline constexpr std::string_view actionHint = "操作提示";
inline constexpr std::string_view actionHintFooter =
    "在选中的结果右侧显示 ⋯ ⌘K，点按它或按 ⌘K 打开更多操作。熟悉之后可以关闭，快捷键照常可用。";

// Apps pane
inline constexpr std::string_view sectionCatalog = "应用清单";
inline constexpr std::string_view scanning = "正在扫描…";
inline constexpr std::string_view rescanNow = "立即重新扫描";
// AppsPaneModel::rescan shows this when the reply could not be decoded. When the engine itself
// refuses, its own message is shown instead.
inline constexpr std::string_view rescanFailed = "重新扫描失败";
inline constexpr std::string_view sectionRoots = "扫描目录";
// Four lines for the flags rootStatusLine takes. Only a built-in folder has a "disabled" wording,
// because the store switches built-in folders on and off but adds and removes custom ones.
inline constexpr std::string_view rootMissing = "目录不存在";
inline constexpr std::string_view rootBuiltinDisabled = "内置目录（已停用）";
inline constexpr std::string_view rootBuiltin = "内置目录";
inline constexpr std::string_view rootExtra = "自定义目录";
inline constexpr std::string_view remove = "移除";
inline constexpr std::string_view addFolder = "添加…";
inline constexpr std::string_view pickFolderMessage = "选择要扫描应用的文件夹";
inline constexpr std::string_view sectionHidden = "已隐藏的条目";
inline constexpr std::string_view noHidden = "没有隐藏的条目";
inline constexpr std::string_view restore = "恢复";
// Tells the user the entry can be found again, so it belongs after the engine has confirmed the
// change; AppsPaneModel::unhide shows it only then.
inline constexpr std::string_view unhidden = "已恢复，可以搜索到了";
inline constexpr std::string_view sectionSystemItems = "系统项";
inline constexpr std::string_view groupPanes = "系统设置面板";
inline constexpr std::string_view groupActions = "系统操作";
inline constexpr std::string_view groupQuorvel = "Quorvel";
inline constexpr std::string_view confirmsFirst = "执行前会确认";
inline constexpr std::string_view sectionHabits = "输入习惯";
inline constexpr std::string_view habitsRow = "搜索时优先显示你常选的条目";
inline constexpr std::string_view clearHabits = "清除输入习惯";
inline constexpr std::string_view clearHabitsTitle = "清除全部输入习惯？";
// AppsPaneModel::clearHabits makes a single engine call and takes no backup of its own, so the
// promise in this text rests on that call.
inline constexpr std::string_view clearHabitsMessage = "清除前会自动备份。清除后搜索结果恢复默认顺序。";
inline constexpr std::string_view cancel = "取消";

// App diagnosis
inline constexpr std::string_view sectionDiagnose = "为什么找不到某个应用";
inline constexpr std::string_view diagnosePrompt = "输入应用名称";
inline constexpr std::string_view diagnoseCheck = "检查";
inline constexpr std::string_view diagnoseDrop = "或把应用拖到这里";
// One title for each callback of DiagnoseRemedies: unhide, addRoot and rescan. The last has the
// same wording as rescanNow but is a separate constant, so a change to one does not reach the
// other.
inline constexpr std::string_view actionUnhide = "取消隐藏";
inline constexpr std::string_view actionAddRoot = "添加此文件夹";
inline constexpr std::string_view actionRescan = "立即重新扫描";

// Data pane
inline constexpr std::string_view sectionTransfer = "导出与导入";
inline constexpr std::string_view exportRow = "导出全部命令（JSON 与数据库）";
inline constexpr std::string_view exportButton = "导出";
inline constexpr std::string_view importRow = "从 Quorvel 导出的文件导入命令";
inline constexpr std::string_view importButton = "导入…";
inline constexpr std::string_view dataFolderRow = "数据文件夹";
inline constexpr std::string_view openDataFolder = "打开数据文件夹";
inline constexpr std::string_view dataFolderOpened = "已打开数据文件夹";
inline constexpr std::string_view recoveryRow = "命令库无法打开时，可以从自动备份中恢复";
inline constexpr std::string_view recoveryButton = "从备份恢复…";
inline constexpr std::string_view sectionAlfred = "Alfred";
inline constexpr std::string_view alfredRow = "从 Alfred 导入输入习惯";
inline constexpr std::string_view alfredImporting = "正在导入…";
inline constexpr std::string_view alfredImport = "导入";
inline constexpr std::string_view alfredImportFailed = "导入没有完成";
inline constexpr std::string_view alfredMissing = "没有检测到 Alfred";

// About pane and updates
inline constexpr std::string_view aboutVersion = "版本";
inline constexpr std::string_view aboutBuild = "构建号";
inline constexpr std::string_view aboutCommit = "提交";
inline constexpr std::string_view aboutDataDir = "数据目录";
inline constexpr std::string_view missingValue = "-";
inline constexpr std::string_view sectionUpdates = "更新";
// The daily limit matches kAutomaticCheckIntervalMs: 24 × 60 × 60 × 1000 = 86,400,000 ms. Changing
// that interval makes this sentence wrong unless both change together.
inline constexpr std::string_view updatesFooter = "开启后每天最多静默检查一次更新，不自动下载或弹打扰窗";
inline constexpr std::string_view autoCheck = "自动检查更新";
inline constexpr std::string_view checkUpdates = "检查更新";
inline constexpr std::string_view checking = "正在检查更新…";
// A prefix for a time such as formatCheckTime gives, in the form "yyyy-MM-dd HH:mm". The
// full-width colon already separates the two parts.
inline constexpr std::string_view lastChecked = "上次检查：";
// The button says "copy" because the checker puts the install command on the clipboard and leaves
// running it to the user.
inline constexpr std::string_view copyCommand = "复制更新命令";
inline constexpr std::string_view copied = "已复制";
inline constexpr std::string_view downloadPage = "打开下载页";
inline constexpr std::string_view releaseNotes = "查看更新说明";
inline constexpr std::string_view updateFailed = "检查更新失败，请稍后重试";
inline constexpr std::string_view sectionComponents = "开源组件";
inline constexpr std::string_view componentsIntro = "Quorvel 使用了以下开源组件，感谢它们的作者。";

// Both fields are views and own nothing, so an entry must be made from literals or from text that
// outlives it. The array below takes its size from its initialisers, so a range-based loop picks
// up a new entry without a count to update.
struct Component {
  std::string_view name;
  std::string_view license;
};
// The libraries the build links (SQLite first), then the program's own shared components.
inline constexpr Component components[] = {
    {"SQLite", "公有领域"},           {"Qt 6", "LGPL-3.0"}, {"ICU", "Unicode 许可"}, {"libsodium", "ISC"},
    {"Quorvel 共享组件", "同一作者"},
};

// Onboarding
inline constexpr std::string_view onboardingTitle = "欢迎";
// The closing space is part of the text: followed by "Quorvel" it gives "欢迎使用 Quorvel". Trimming
// it would run the two words together.
inline constexpr std::string_view welcomePrefix = "欢迎使用 ";
inline constexpr std::string_view onboardingIntro = "按下面的热键随时唤出搜索框，输入应用或命令的名字，按 ↩ 打开。";
inline constexpr std::string_view tryHotkey = "请按一次热键试试";
inline constexpr std::string_view hotkeyWorks = "热键可用";
// Spells out the window title and the pane title, the same words as windowTitle and paneGeneral.
// They are copied here rather than composed, so renaming either one means editing this sentence
// too.
inline constexpr std::string_view changeLater = "以后可以在 设置 › 通用 中更换热键。";
inline constexpr std::string_view next = "下一步";
// Same wording as alfredRow of the Data pane, kept apart so that each place can be reworded alone.
inline constexpr std::string_view importAlfred = "从 Alfred 导入输入习惯";
inline constexpr std::string_view alfredReadOnly = "只读取 Alfred 的学习记录，不会修改 Alfred。";
inline constexpr std::string_view back = "上一步";
inline constexpr std::string_view done = "完成";

}  // namespace quorvel_app::settings::texts
