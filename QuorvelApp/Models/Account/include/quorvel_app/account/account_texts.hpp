/*
 * Holds the window's wording as compile-time views of string literals, so reading one allocates
 * nothing and the view stays valid for the whole run. Being inline, the constants can be included
 * in many source files and still have one definition each. Code that stores a text in a notice, a
 * confirmation or an observed string makes a std::string of it first. Names ending in Prefix or
 * Suffix are fragments to be joined around a value, and the blanks at their inner ends are part of
 * the text.
 */
#pragma once
// Every text of the account window, in one place.

#include <string_view>

namespace quorvel_app::account::texts {

// ---- window ----
inline constexpr std::string_view failedTitle = "没能完成";
// The message AccountModel::handle puts under failedTitle when the error carries a detail, which
// marks a reply that did not fit its record.
inline constexpr std::string_view badFormat = "返回数据格式不正确";
inline constexpr std::string_view windowHeading = "账户与同步";
inline constexpr std::string_view devicesTitle = "设备";
inline constexpr std::string_view historyTitle = "历史版本";
inline constexpr std::string_view restoreTitle = "从云端恢复";
inline constexpr std::string_view securityTitle = "安全";
inline constexpr std::string_view back = "‹ 返回";
inline constexpr std::string_view logout = "退出登录";
inline constexpr std::string_view cancel = "取消";
inline constexpr std::string_view unavailableTitle = "这个版本不含云端组件";
inline constexpr std::string_view unavailableLine = "本机功能不受影响。";
// Follows a number directly and brings its own blank: 12 becomes "12 条".
inline constexpr std::string_view countSuffix = " 条";

// ---- unconfirmed recovery key ----
inline constexpr std::string_view unsavedKeyTitle = "恢复密钥还没确认保存";
// Used by both logout and holdClose while renewing is false. The literals are joined by the
// language, so the break in mid-sentence leaves no gap in the text.
inline constexpr std::string_view unsavedKeyMessage =
    "加密已经开通。退出后再登录这个账户，需要输入刚才设置的加密密码；这把恢复密钥不会再显示，解锁后可以在「安全」里重新"
    "生成。";
// Takes the place of unsavedKeyMessage while renewing is true: the old key has stopped working by
// then, so the user has to know that leaving loses the new one as well.
inline constexpr std::string_view unsavedRenewedKeyMessage =
    "旧的恢复密钥已经失效。关闭后这把新的恢复密钥不会再显示，可以在「安全」里重新生成。";
// The button for closing the window. Signing out asks the same question but labels its button with
// logout.
inline constexpr std::string_view closeAnyway = "仍然关闭";

// ---- sign-in ----
inline constexpr std::string_view loginIntro =
    "登录后可以把命令加密备份到云端，在别的电脑上恢复。不登录也能照常使用全部本机功能。";
inline constexpr std::string_view emailLabel = "邮箱";
inline constexpr std::string_view emailPrompt = "name@example.com";
inline constexpr std::string_view sendCode = "发送验证码";
// Comes after the seconds left: 42 gives "42 秒后可重新发送".
inline constexpr std::string_view resendSuffix = " 秒后可重新发送";
// The link names the form it leads to, not the one on screen; useCodeLink is its counterpart for
// the way back.
inline constexpr std::string_view usePasswordLink = "用密码登录 ›";
inline constexpr std::string_view useCodeLink = "用验证码登录 ›";
inline constexpr std::string_view codeLabel = "验证码";
inline constexpr std::string_view login = "登录";
inline constexpr std::string_view loginPasswordLabel = "登录密码";
inline constexpr std::string_view loginNote = "ⓘ 登录只证明你是谁；打开云端数据还需要你的加密密码。";
// Stands in loginActionText while the call runs; the text is cleared again when the call ends.
inline constexpr std::string_view sendingCode = "正在发送验证码…";
inline constexpr std::string_view signingIn = "正在登录…";
inline constexpr std::string_view signedInToast = "已登录";
inline constexpr std::string_view signedOutToast = "已退出登录，本机命令保留";

// ---- encryption set-up ----
inline constexpr std::string_view step1 = "① 设置加密密码";
inline constexpr std::string_view step2 = "② 保存恢复密钥";
inline constexpr std::string_view step3 = "③ 确认已保存";
inline constexpr std::string_view step4 = "④ 设备名称";
inline constexpr std::string_view passwordExplain =
    "加密密码只保存在你的电脑上，服务器无法帮你重置。请不要与登录密码相同。";
// Not the same secret as loginPasswordLabel: the login password proves who the user is, this one
// opens the cloud data. Keep the two labels distinct wherever both can appear.
inline constexpr std::string_view encryptionPassword = "加密密码";
inline constexpr std::string_view strengthPrefix = "强度：";
inline constexpr std::string_view again = "再输一次";
inline constexpr std::string_view next = "下一步";
inline constexpr std::string_view makingKeys = "正在生成密钥…";
inline constexpr std::string_view keyExplain = "忘记加密密码时，只能用它找回数据。";
inline constexpr std::string_view saveFile = "保存为文件";
inline constexpr std::string_view copy = "复制";
inline constexpr std::string_view keyWarning = "⚠ 加密密码和恢复密钥都丢失时，云端数据无法找回。";
inline constexpr std::string_view confirmHeading = "③ 确认已保存：请输入";
// Joined with a number and groupSuffix: group 3 reads "第 3 组".
inline constexpr std::string_view groupPrefix = "第 ";
inline constexpr std::string_view groupSuffix = " 组";
inline constexpr std::string_view deviceNamePrompt = "设备名称";
inline constexpr std::string_view startingSync = "正在开通同步…";
inline constexpr std::string_view finishSetup = "完成并开始同步";
inline constexpr std::string_view keyFileName = "Quorvel 恢复密钥.txt";
inline constexpr std::string_view copiedToast = "已复制，请粘贴到安全的地方保存";
inline constexpr std::string_view keySavedToast = "恢复密钥已保存";
inline constexpr std::string_view groupsMismatch = "输入的内容与恢复密钥不一致，请对照后重新输入";
inline constexpr std::string_view keyRenewedToast = "已换成新的恢复密钥，旧的已失效";
inline constexpr std::string_view syncStartedToast = "已开通同步";

// ---- unlock and first choice ----
inline constexpr std::string_view unlockHeading = "输入加密密码以继续同步";
inline constexpr std::string_view recoveryKeyLabel = "恢复密钥";
inline constexpr std::string_view unlock = "解锁";
inline constexpr std::string_view useRecoveryLink = "忘记了？ 用恢复密钥解锁 ›";
inline constexpr std::string_view usePasswordUnlockLink = "用加密密码解锁 ›";
inline constexpr std::string_view unlocking = "正在解锁…";
inline constexpr std::string_view unlockedToast = "已解锁";
inline constexpr std::string_view cloudDataHeading = "这个账户里已经有云端数据";
// Joined with a count and localCommandsSuffix: 12 reads "本机现有 12 条命令。"
inline constexpr std::string_view localCommandsPrefix = "本机现有 ";
inline constexpr std::string_view localCommandsSuffix = " 条命令。";
inline constexpr std::string_view restoreFromDevice = "从某台设备恢复";
inline constexpr std::string_view startFresh = "全新开始（把本机作为一台新设备）";
inline constexpr std::string_view nameThisComputer = "给这台电脑起个名字";
inline constexpr std::string_view startSync = "开始同步";

// ---- overview ----
inline constexpr std::string_view disableSyncTitle = "关闭同步？";
// Promises that local commands and cloud data both stay, as syncDisabledToast does afterwards. If
// turning sync off ever touches either, both texts must change.
inline constexpr std::string_view disableSyncMessage =
    "这台电脑不再自动同步。本机命令和云端数据都保留，以后可以在这里重新开通。";
inline constexpr std::string_view disableSyncPrimary = "关闭同步（本地数据保留）";
inline constexpr std::string_view syncDisabledToast = "已关闭同步，本机和云端的数据都保留";
inline constexpr std::string_view syncEnabledToast = "已重新打开同步";

// ---- devices ----
inline constexpr std::string_view remove = "移除";
inline constexpr std::string_view renameSavedToast = "设备名称已保存";
// The button for deleting a removed device's cloud data, worded more strongly than remove because
// the deletion takes the history versions too and cannot be undone.
inline constexpr std::string_view deletePermanently = "永久删除";

// ---- restore ----
inline constexpr std::string_view readingVersions = "正在读取版本…";
inline constexpr std::string_view readingSources = "正在读取可恢复设备…";
inline constexpr std::string_view readingCloud = "正在读取云端命令…";
inline constexpr std::string_view undecodableMessage =
    "这些命令来自更新版本的 Quorvel，这次不会恢复，云端的数据保持不变。";
inline constexpr std::string_view restoredToast = "命令已恢复，正在同步";
// For the half-way outcome that CloudJoin can express: the commands are back on this computer, but
// joining sync failed.
inline constexpr std::string_view restoredNotJoined = "命令已恢复，但没能开通同步";
inline constexpr std::string_view noSuchDevice = "没有这台设备，请重新选择";
inline constexpr std::string_view noSuchVersion = "没有这个版本，请重新选择";

// ---- security ----
inline constexpr std::string_view verifyFirstTitle = "请先验证身份";
// Shown by requireVerified when a sensitive action is tried before the password or recovery key
// has been checked.
inline constexpr std::string_view verifyFirstMessage =
    "为了保护你的云端账户，执行这项敏感操作前，请先验证当前加密密码或恢复密钥。";
inline constexpr std::string_view verifiedToast = "身份验证通过";
inline constexpr std::string_view passwordChangedToast = "加密密码已修改";
inline constexpr std::string_view renewTitle = "重新生成恢复密钥？";
inline constexpr std::string_view renewMessage = "旧的恢复密钥会立刻失效";
inline constexpr std::string_view renewPrimary = "重新生成恢复密钥";
inline constexpr std::string_view deleteAccountTitle = "删除云端数据并注销账户";
// Says what is lost and what stays, since the action cannot be undone; accountDeletedToast repeats
// that the local commands are kept.
inline constexpr std::string_view deleteAccountMessage =
    "云端的全部设备数据与账户会被永久删除，本机的命令保留。这一步无法撤销。";
inline constexpr std::string_view deleteAccountPrimary = "永久删除并注销";
inline constexpr std::string_view accountDeletedToast = "已删除云端数据并注销账户，本机命令保留";

}  // namespace quorvel_app::account::texts
