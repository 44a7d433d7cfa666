/*
 * Keeps fixed display strings as compile-time constants, grouped by page: overview, devices,
 * history, restore and security. Nothing is formatted here, so a widget that shows a number or a
 * name has to join it to the text itself. Because the constants are inline, every source file that
 * includes the header shares one definition of them.
 */
#pragma once
// The texts only the account window's widgets show (the model's own texts are in account_texts.hpp).

namespace quorvel_app::account_views::texts {

inline constexpr const char* overviewDevices = "设备 ›";
inline constexpr const char* overviewHistory = "历史版本 ›";
inline constexpr const char* overviewRestore = "从云端恢复 ›";
inline constexpr const char* overviewSecurity = "安全 ›";
inline constexpr const char* syncClosed = "同步已关闭";
inline constexpr const char* reopenSync = "重新打开同步";
inline constexpr const char* syncNow = "立即同步";
// The leading space is part of the text: the overview test expects a count of 42 to read "42 条命令",
// with that gap.
inline constexpr const char* commandsSuffix = " 条命令";

inline constexpr const char* sortOldest = "最早加入在前";
inline constexpr const char* sortRecent = "最近同步在前";
inline constexpr const char* readingDevices = "正在读取设备…";
inline constexpr const char* noDevices = "还没有设备。";
inline constexpr const char* thisMac = "本机";
inline constexpr const char* rename = "改名";
inline constexpr const char* deleteData = "删除云端数据";
inline constexpr const char* save = "保存";

inline constexpr const char* readingHistory = "正在读取历史版本…";
inline constexpr const char* noHistory = "还没有历史版本。云端每天保存一次有变化的版本。";
inline constexpr const char* restoreThisDay = "恢复到这一天";

// The circled numbers are written into the three headings, so changing the order of the steps
// means editing these strings too.
inline constexpr const char* chooseSource = "① 选择要恢复的设备";
inline constexpr const char* chooseVersion = "② 选择版本";
inline constexpr const char* chooseMode = "③ 恢复方式";
inline constexpr const char* noSources = "云端还没有可恢复的设备。";
inline constexpr const char* thisComputerIs = "这台电脑是：";
inline constexpr const char* takeoverChoice = "重装前的那台（沿用它的设备身份）";
inline constexpr const char* copyChoice = "一台新电脑";
inline constexpr const char* whenLocalCommands = "本机已有命令时：";
inline constexpr const char* replaceChoice = "替换全部（先自动备份）";
inline constexpr const char* mergeChoice = "合并（冲突逐条处理）";
inline constexpr const char* previous = "上一步";
inline constexpr const char* checkAndRestore = "检查并恢复";

inline constexpr const char* verifyHeading = "验证身份";
// Names the three actions that need this check first, so the sentence must change together with
// that list.
inline constexpr const char* verifyExplain =
    "为了保护你的云端账户，修改加密密码、重新生成恢复密钥或注销账户前，请先验证一次当前加密密码或恢复密钥。";
inline constexpr const char* currentPassword = "当前加密密码";
inline constexpr const char* verifyUseRecovery = "改用恢复密钥验证 ›";
inline constexpr const char* verifyUsePassword = "用加密密码验证 ›";
inline constexpr const char* verifying = "正在验证身份…";
inline constexpr const char* changePasswordHeading = "修改加密密码";
inline constexpr const char* newPassword = "新的加密密码";
inline constexpr const char* confirmEmailPrompt = "输入当前邮箱以确认";

}  // namespace quorvel_app::account_views::texts
