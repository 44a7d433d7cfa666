#pragma once
// The account screens' rules that need no cloud: password checks, the recovery-key ceremony, e-mail
// plausibility, sign-in and join sentences, device texts and order, and the age and date texts. Pure functions.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <quorvel_sync/ipc/messages.hpp>

namespace quorvel_sync_host::account {

// A failed helper call as these rules see it.
struct HelperError {
  std::string code;
  std::string message;
};

// Null when the password may be used.
std::optional<std::string> password_problem(std::string_view password, std::string_view again);

struct Strength {
  std::string_view label;
  std::string_view tone;
  int level = 0;  // 0 empty, 1 too short, 2 weak, 3 medium, 4 strong
};
Strength password_strength(std::string_view password);

// The groups of a recovery key: what lies between its "-" separators.
std::vector<std::string_view> key_groups(std::string_view key);
// Four distinct group positions (from 0), ascending; none with fewer than four groups.
std::optional<std::array<std::uint32_t, 4>> pick_groups(std::size_t groups, std::span<const std::uint8_t> bytes);
// "第 1、3、6、8 组" for the picks 0, 2, 5, 7.
std::string groups_label(const std::array<std::uint32_t, 4>& picks);
bool groups_match(std::string_view key, const std::array<std::uint32_t, 4>& picks,
                  const std::array<std::string, 4>& typed);
std::string recovery_file_text(std::string_view key);

// Applied to the trimmed text.
bool valid_email(std::string_view text);

std::string login_error(const HelperError& error, bool by_password);
std::string join_error(bool as_new_device, const HelperError& error, std::string_view device_name);

struct RemoveText {
  std::string title;
  std::string message;
};
RemoveText remove_text(std::string_view device_name, bool this_computer);

std::string platform_text(std::string_view platform);
bool same_platform(std::string_view source_platform, bool this_is_mac);
// Live devices first; then by last sync (oldest first), or this computer first and newest first.
void sort_devices(std::vector<quorvel_sync::ipc::DeviceInfo>& devices, bool oldest_first);

std::string when_text(const std::optional<std::string>& time, std::int64_t now_ms);
std::string last_sync_text(const std::optional<std::string>& time, std::int64_t now_ms);
std::string day_text(std::string_view day);
std::string date_text(std::string_view time);
std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text);
// "YYYY-MM-DDTHH:MM:SSZ" of the whole second.
std::string utc_text(std::int64_t ms);

}  // namespace quorvel_sync_host::account
