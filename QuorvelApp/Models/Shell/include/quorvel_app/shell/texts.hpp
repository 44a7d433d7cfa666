#pragma once
// Every fixed user-visible text of the shell models, in one place.

#include <string_view>

namespace quorvel_app::texts {

// Engine wrapper
inline constexpr std::string_view engineClosed = "引擎已关闭";
inline constexpr std::string_view engineNoReply = "引擎没有返回结果";
inline constexpr std::string_view badFormat = "返回数据格式不正确";
inline constexpr std::string_view engineCannotStart = "引擎无法启动";

// Menu-bar item
inline constexpr std::string_view menuShowLauncher = "显示启动器 ";
inline constexpr std::string_view menuManager = "命令管理器…";
inline constexpr std::string_view menuSettings = "设置…";
inline constexpr std::string_view menuAccount = "账户与同步…";
inline constexpr std::string_view menuRescan = "立即重新扫描应用";
inline constexpr std::string_view menuRescanning = "正在扫描应用…";
inline constexpr std::string_view menuRescanFailed = "重新扫描失败";
inline constexpr std::string_view menuRescanFoundPrefix = "已发现 ";
inline constexpr std::string_view menuRescanFoundSuffix = " 个应用";
inline constexpr std::string_view menuHotkeyPrefix = "热键：";
inline constexpr std::string_view menuHotkeyActive = "（已生效）";
inline constexpr std::string_view menuHotkeyFailed = "热键注册失败，请在设置中更换";

// Router windows
inline constexpr std::string_view settingsWindowTitle = "设置";
inline constexpr std::string_view managerWindowTitle = "命令管理器";
inline constexpr std::string_view reviewWindowTitle = "审核要添加的命令";
inline constexpr std::string_view editCommandWindowTitle = "编辑命令";
inline constexpr std::string_view newCommandWindowTitle = "新建命令";
inline constexpr std::string_view onboardingWindowTitle = "欢迎";
inline constexpr std::string_view recoveryWindowTitle = "恢复命令库";
inline constexpr std::string_view accountCloseTitle = "恢复密钥还没确认保存";
inline constexpr std::string_view accountCloseMessage =
    "加密已经开通。退出后再登录这个账户，需要输入刚才设置的加密密码；这把恢复密钥不会再显示，解锁后可以在「安全」里重新"
    "生成。";
inline constexpr std::string_view accountClosePrimary = "仍然关闭";

// Login item of an instance that runs on another data folder than the default one
inline constexpr std::string_view loginItemOtherDataFolder = "只有使用默认数据文件夹的实例可以设置登录时启动";

// Hot-key recorder
inline constexpr std::string_view recorderPrompt = "请按下组合键…";
inline constexpr std::string_view recorderIdentifier = "settings.hotkey";

// Main menu
inline constexpr std::string_view editMenu = "编辑";
inline constexpr std::string_view editUndo = "撤销";
inline constexpr std::string_view editRedo = "重做";
inline constexpr std::string_view editCut = "剪切";
inline constexpr std::string_view editCopy = "拷贝";
inline constexpr std::string_view editPaste = "粘贴";
inline constexpr std::string_view editSelectAll = "全选";

// The one button of the window that says why the app cannot start.
inline constexpr std::string_view startupFailureQuit = "退出";

}  // namespace quorvel_app::texts
