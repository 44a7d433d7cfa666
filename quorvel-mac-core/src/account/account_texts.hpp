/*
 * Supplies the wording for errors, status entries and log lines as compile-time string views.
 * Handlers copy a view into a std::string when it goes into an error or a record. Sentences with
 * {} are templates for quorvel_core::fill, which needs one argument for each place, in order.
 */
#pragma once
// Sentences of the engine's account and sync operations.

#include <string_view>

namespace quorvel_mac_core::account::texts {

inline constexpr std::string_view protocol = "同步组件通信出错，请重启 Quorvel 后重试";
inline constexpr std::string_view bad_email = "邮箱地址不正确，请检查后重新输入，例如 name@example.com。";
inline constexpr std::string_view no_device_name = "请填写设备名称。";
inline constexpr std::string_view default_device_name = "我的 Mac";
inline constexpr std::string_view signed_out = "未登录 · 仅本机";
// Replaces the ordinary status text in state() and overview() while sync is on but the keys are
// locked.
inline constexpr std::string_view paused = "同步暂停（需要输入加密密码）";
inline constexpr std::string_view email_mismatch = "输入的邮箱与当前登录的邮箱不一致";
// Goes out with the code "protocol", since an answer without a usable key counts as a malformed
// one.
inline constexpr std::string_view no_recovery_key = "同步组件没有返回恢复密钥";
inline constexpr std::string_view nothing_to_confirm = "没有需要确认的恢复密钥";
inline constexpr std::string_view nothing_to_save = "没有需要保存的恢复密钥";
inline constexpr std::string_view not_saved = "恢复密钥没有保存，请换一个位置再试";
// The place takes the seconds left, for example 1 while another attempt is still in flight.
inline constexpr std::string_view too_many_attempts = "尝试次数太多，请等 {} 秒后再试。";
inline constexpr std::string_view no_secret = "请输入加密密码或恢复密钥";
inline constexpr std::string_view no_recovery_key_typed = "请输入恢复密钥";
inline constexpr std::string_view no_password_typed = "请输入加密密码";
inline constexpr std::string_view one_secret_only = "加密密码和恢复密钥只能二选一";
inline constexpr std::string_view wrong_recovery_key = "恢复密钥不正确，请对照你保存的恢复密钥重新输入。";
inline constexpr std::string_view wrong_password_unlock = "加密密码不正确，请重新输入；忘记了可以用恢复密钥解锁。";
inline constexpr std::string_view wrong_password_verify = "加密密码不正确，请重新输入；忘记了可以改用恢复密钥验证。";
// Appended directly to a wrong-secret sentence, so it must read as a sentence of its own. The
// first place takes the failure limit, the second the seconds left.
inline constexpr std::string_view throttled_now = "已连续输错 {} 次，请等 {} 秒后再试。";
inline constexpr std::string_view not_confirmed = "请先确认已保存恢复密钥";
inline constexpr std::string_view no_device_info = "同步组件没有返回设备信息";
inline constexpr std::string_view no_device_recorded = "本机没有记录设备信息，请退出登录后重新登录再开通。";
inline constexpr std::string_view exiting = "Quorvel 正在退出";
inline constexpr std::string_view only_removed = "只有已移除的设备可以删除云端数据";
inline constexpr std::string_view no_such_source = "没有这台设备，请重新选择";
inline constexpr std::string_view no_such_version = "没有这个版本，请重新选择";
inline constexpr std::string_view other_platform_note = "只能浏览并挑选可用的命令";
inline constexpr std::string_view latest_state = "最新状态";
inline constexpr std::string_view key_not_stored_log = "recovery key not stored locally";
inline constexpr std::string_view join_failed_log = "cloud join failed";

}  // namespace quorvel_mac_core::account::texts
