/*
 * Supplies ready-made Chinese sentences as compile-time constants, grouped by the area that
 * reports them. A sentence without a place for a value can be copied into an error as it stands;
 * one with places goes through the helper at the end, which returns a new string. The constants
 * carry no names for their places, so the number and order of values are an agreement between each
 * sentence and its callers: changing a sentence's places means changing every call that fills it.
 */
#pragma once
// Every user-visible text of the cloud client, the encryption, the server address, update manifests and release
// versions. "{}" marks where a value goes (fill_text).

#include <initializer_list>
#include <string>
#include <string_view>

#include "quorvel_core/fill.hpp"

namespace quorvel_cloud::texts {

// Cloud client.
inline constexpr std::string_view network_error = "无法连接云端服务，请检查网络后重试";
inline constexpr std::string_view protocol_error = "云端返回了无法识别的响应，请稍后重试或升级 Quorvel";
inline constexpr std::string_view unsupported_kdf = "云端密钥使用了不支持的算法，请升级 Quorvel";

// Encryption.
inline constexpr std::string_view random_unavailable = "系统随机数不可用，无法生成密钥";
inline constexpr std::string_view kdf_below_floor = "云端密钥参数低于安全下限，已拒绝使用";
inline constexpr std::string_view kdf_above_ceiling = "云端密钥参数超出允许范围，已拒绝使用";
// The place takes the minimum length as text, since the helper accepts string views and no
// numbers.
inline constexpr std::string_view password_too_short = "加密密码至少需要 {} 个字符";
inline constexpr std::string_view password_derivation_failed = "无法从加密密码派生密钥";
inline constexpr std::string_view key_derivation_failed = "无法派生密钥";
inline constexpr std::string_view recovery_key_malformed =
    "恢复密钥格式不对：应为 32 个字符（8 组，每组 4 个），只含数字和字母";
// open() in aead.cpp gives this one sentence for a blob that is too short, an unknown version byte
// and a failed authentication, so the wording has to cover a wrong key as well as damaged data.
inline constexpr std::string_view cannot_decrypt = "云端数据无法解密：密码或恢复密钥不对，或者数据已损坏";
inline constexpr std::string_view device_name_too_long = "设备名最多 {} 个字符";

// Server address.
inline constexpr std::string_view server_url_invalid = "同步服务地址无效：{}";
// Only the final "{}" is filled; the port in the sample address is plain wording.
inline constexpr std::string_view server_url_needs_https =
    "同步服务地址必须使用 https://（仅本机测试服务可用 http://127.0.0.1:端口）：{}";
inline constexpr std::string_view server_url_bad_scheme = "同步服务地址必须以 https:// 开头：{}";

// Update manifests.
inline constexpr std::string_view manifest_size_invalid = "更新清单大小无效，已拒绝加载";
inline constexpr std::string_view signature_undecodable = "更新签名解码失败，已拒绝加载";
inline constexpr std::string_view signature_length_invalid = "更新签名长度无效，已拒绝加载";
inline constexpr std::string_view public_key_invalid = "更新公钥无效";
inline constexpr std::string_view signature_mismatch = "更新清单签名校验失败，已拒绝加载";
inline constexpr std::string_view manifest_json_invalid = "更新清单 JSON 格式无效";
inline constexpr std::string_view manifest_schema_unsupported = "不支持的更新清单版本：{}";
inline constexpr std::string_view manifest_product_mismatch = "更新清单产品不匹配：{}";
// Expected value first, actual value second; swapped arguments would still compile and produce a
// misleading sentence.
inline constexpr std::string_view manifest_channel_mismatch = "更新清单通道不匹配：期望 {}，实际 {}";
inline constexpr std::string_view manifest_key_id_mismatch = "更新清单签名密钥标识不匹配：期望 {}，实际 {}";
inline constexpr std::string_view manifest_download_page_not_https = "更新清单下载地址必须以 https:// 开头";
inline constexpr std::string_view manifest_no_mirrors = "更新清单缺少下载镜像配置";
inline constexpr std::string_view manifest_mirror_not_https = "更新清单镜像地址必须以 https:// 开头";
inline constexpr std::string_view manifest_platform_no_version = "更新清单平台 {} 缺少版本号";
inline constexpr std::string_view manifest_platform_notes_not_https =
    "更新清单平台 {} 的更新说明链接必须以 https:// 开头";
inline constexpr std::string_view public_key_length_invalid = "更新公钥长度无效";
inline constexpr std::string_view public_key_bad_hex = "更新公钥包含非法十六进制字符";

// Release versions.
inline constexpr std::string_view version_missing = "版本缺少 {}";
// The component name comes first and the rejected text second: "minor" and "x" give "版本 minor
// 无效：x".
inline constexpr std::string_view version_component_invalid = "版本 {} 无效：{}";
inline constexpr std::string_view version_component_out_of_range = "版本 {} 超出范围：{}";
inline constexpr std::string_view version_format_unsupported = "不支持的 Quorvel 版本格式：{}";
inline constexpr std::string_view version_out_of_sequence_range = "版本超出 release sequence 范围：{}";
inline constexpr std::string_view prerelease_format_unsupported = "不支持的 Quorvel 预发布版本格式：{}";
inline constexpr std::string_view release_channel_unsupported = "不支持的 Quorvel 发布通道：{}";

// Replaces each "{}" of the template, left to right, with the next value.
inline std::string fill_text(std::string_view templ, std::initializer_list<std::string_view> values) {
  // The span only borrows the list's array, which lives until the call to fill_text has finished,
  // so it must not be kept beyond this call.
  return quorvel_core::fill_values(templ, std::span<const std::string_view>(values.begin(), values.size()));
}

}  // namespace quorvel_cloud::texts
