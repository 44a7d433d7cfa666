#pragma once
// Every user-visible text of the helper program itself: the HTTPS transport and the key and session files.

#include <string_view>

namespace quorvel_mac_sync::texts {

// HTTPS transport. The reasons fill the first place of the connection template, the platform code the second.
inline constexpr std::string_view invalid_address = "同步服务地址无效";
inline constexpr std::string_view response_too_large = "同步服务的响应过大";
inline constexpr std::string_view connection_failed_template = "无法连接到同步服务（{}，错误 {}）";
inline constexpr std::string_view reason_timed_out = "连接超时";
inline constexpr std::string_view reason_host_not_found = "找不到服务器";
inline constexpr std::string_view reason_cannot_connect = "无法连接";
inline constexpr std::string_view reason_connection_lost = "连接被中断";
inline constexpr std::string_view reason_secure_connection = "安全连接失败";
inline constexpr std::string_view reason_network = "网络错误";

// Key and session files. Each of the first six is followed by the error-kind suffix "（kind）".
inline constexpr std::string_view cannot_read_key = "无法读取同步密钥";
inline constexpr std::string_view cannot_create_key_dir = "无法创建同步密钥目录";
inline constexpr std::string_view cannot_save_key = "无法保存同步密钥";
inline constexpr std::string_view cannot_delete_key = "无法删除同步密钥";
inline constexpr std::string_view cannot_set_dir_mode = "无法设置同步密钥目录的权限";
inline constexpr std::string_view cannot_set_file_mode = "无法设置同步密钥文件的权限";
// The protection key could not be had from the secret store (no suffix).
inline constexpr std::string_view secret_store_unavailable = "无法访问系统密钥存储，同步密钥无法加密保存";

}  // namespace quorvel_mac_sync::texts
