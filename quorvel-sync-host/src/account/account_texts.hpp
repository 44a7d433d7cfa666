/*
 * Holds the wording of the account screens as constants, some of them patterns. Each "{}" takes
 * one value in order, so changing the number or order of placeholders means changing the code that
 * fills them.
 */
#pragma once
// Sentences of the account screens' rules.

#include <string_view>

namespace quorvel_sync_host::account::texts {

// The 10 is written into the sentence, so it must be kept equal to the limit the password check
// applies.
inline constexpr std::string_view too_short_problem = "加密密码至少需要 10 个字符。";
inline constexpr std::string_view mismatch_problem = "两次输入的加密密码不一样，请重新输入。";
inline constexpr std::string_view strength_too_short = "太短";
inline constexpr std::string_view strength_weak = "弱";
inline constexpr std::string_view strength_medium = "中";
inline constexpr std::string_view strength_strong = "较强";
// Takes the whole joined list, not one number: picks 0, 2, 5, 7 become "1、3、6、8" and then "第
// 1、3、6、8 组".
inline constexpr std::string_view groups_label = "第 {} 组";
inline constexpr std::string_view groups_separator = "、";
inline constexpr std::string_view file_title = "Quorvel 恢复密钥";
inline constexpr std::string_view file_advice_use = "忘记加密密码时，用这个恢复密钥找回云端数据。";
inline constexpr std::string_view file_advice_keep = "请把它存放在安全的地方，不要发给别人。";
inline constexpr std::string_view wrong_password_login = "邮箱或登录密码不正确。";
inline constexpr std::string_view wrong_code_login = "验证码不正确或已过期，请重新输入或重新发送。";
// Adjacent literals join into one string with a single placeholder, the device name.
inline constexpr std::string_view takeover_forbidden =
    "「{}"
    "」已经从这个账户移除，不能再沿用它的设备身份。命令已经恢复到本机，可以返回后选「全新开始」，把这台电脑作为新设备开"
    "通。";
// The device name goes into the message here, but into the title for another device.
inline constexpr std::string_view remove_self_title = "移除这台电脑？";
inline constexpr std::string_view remove_self_message =
    "「{}」会停止同步并在这台电脑上退出登录，本机的命令保留。它在云端的数据也保留，之后可以在设备列表里删除。";
inline constexpr std::string_view remove_other_title = "移除「{}」？";
inline constexpr std::string_view remove_other_message =
    "那台设备会退出登录、不再同步，设备数随之减少。它在云端的数据保留，之后可以在这里删除。";
inline constexpr std::string_view never_synced = "还没有同步";
inline constexpr std::string_view last_sync = "最后同步 {}";
inline constexpr std::string_view just_now = "刚刚";
inline constexpr std::string_view minutes_ago = "{} 分钟前";
inline constexpr std::string_view hours_ago = "{} 小时前";
inline constexpr std::string_view days_ago = "{} 天前";
inline constexpr std::string_view day = "{} 月 {} 日";

}  // namespace quorvel_sync_host::account::texts

namespace quorvel_sync_host::account::texts {

// The second placeholder takes `latest_part` or a filled `snapshot_part`: "从「A」的最新状态恢复 12 条命令。"
// `summary` serves versions whose record count is unknown.
inline constexpr std::string_view summary_counted = "从「{}」{}恢复 {} 条命令。";
inline constexpr std::string_view summary = "从「{}」{}恢复命令。";
inline constexpr std::string_view latest_part = "的最新状态";
inline constexpr std::string_view snapshot_part = "{}的版本";
inline constexpr std::string_view origin = "云端 · {}";
inline constexpr std::string_view windows_only = "仅 Windows 可用";
inline constexpr std::string_view mac_only = "仅 macOS 可用";

}  // namespace quorvel_sync_host::account::texts
