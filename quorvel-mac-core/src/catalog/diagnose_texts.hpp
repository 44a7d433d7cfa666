/*
 * Holds the user-facing Chinese texts of diagnose.cpp, whose marks fill replaces with the values
 * it is given.
 */
#pragma once
// The sentences of the catalogue diagnosis; "{}" marks where a name or path goes.

namespace quorvel_mac_core::catalog::texts {

inline constexpr const char* not_an_app = "“{}”不是应用（应用是以 .app 结尾的程序包）";
inline constexpr const char* unreadable = "读不到“{}”的应用信息（Info.plist），它可能已损坏或不完整";
// Takes two values: the bundle name, then one of the four reasons below, which completes the
// sentence after the colon.
inline constexpr const char* filtered = "“{}”被当作辅助程序过滤了：{}";
inline constexpr const char* reason_not_plain_app = "它不是普通应用";
inline constexpr const char* reason_background_only = "它只在后台运行，没有界面";
inline constexpr const char* reason_inside_bundle = "它在另一个应用的包里，是那个应用的辅助程序";
inline constexpr const char* reason_uninstaller = "它看起来是卸载程序";
inline constexpr const char* hidden = "“{}”已被隐藏，取消隐藏后就能搜到";
inline constexpr const char* found = "“{}”在应用清单里，可以直接搜索";
inline constexpr const char* duplicate = "同一个应用有多份，Quorvel 只保留一份：{}";
inline constexpr const char* not_scanned_yet = "“{}”在扫描目录里，但还没有被扫描到，可以立即重新扫描";
// The name goes into the first mark and the folder to add into the second.
inline constexpr const char* outside_roots = "“{}”不在扫描的文件夹里，可以把“{}”添加为扫描目录";

}  // namespace quorvel_mac_core::catalog::texts
