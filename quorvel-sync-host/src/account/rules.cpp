/*
 * Holds the rules and wording behind the account pages: password checks, the recovery key quiz,
 * email and error texts, and the order of the device list. For the quiz, pick_groups chooses four
 * positions in the key, groups_label names them to the user, and groups_match compares the typed
 * text with the groups that key_groups cuts from the key. The positions are zero-based throughout
 * and only the label counts from 1. Nothing is stored between calls, so the caller carries the
 * picks from one step to the next.
 */
#include <algorithm>
#include <numeric>
#include <set>

#include <quorvel_core/fill.hpp>
#include <quorvel_core/normalize.hpp>
#include <quorvel_core/utf8.hpp>

#include "account/account_texts.hpp"
#include "quorvel_sync_host/account_rules.hpp"

namespace quorvel_sync_host::account {
namespace {

// Lengths are measured with utf8::count rather than in bytes, and password_problem and
// password_strength share this minimum.
constexpr std::size_t min_password_chars = 10;
constexpr std::size_t long_password_chars = 14;
constexpr std::size_t very_long_password_chars = 20;
constexpr std::size_t min_distinct_chars = 4;

// Used only to keep blanks out of the "other" class in password_strength; a tab therefore scores
// nothing, while a space scores through its own flag.
bool ascii_white(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Upper case, no blanks or dashes, and the look-alike letters read as the digits the key uses.
std::string normalized_group(std::string_view text) {
  std::string out;
  quorvel_core::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (c == '-' || quorvel_core::is_white_space(c)) return;
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    // Has to follow the upper-casing, so that a small l or o is caught too: "ab-lo" becomes
    // "AB10".
    if (c == 'I' || c == 'L') c = '1';
    if (c == 'O') c = '0';
    quorvel_core::utf8::append(out, c);
  });
  return out;
}

}  // namespace

// The views point into the key, which must outlive them. There is always at least one group: an
// empty key gives one empty group, and "A-B-" gives "A", "B" and an empty one.
std::vector<std::string_view> key_groups(std::string_view key) {
  std::vector<std::string_view> groups;
  for (std::size_t start = 0;;) {
    const auto dash = key.find('-', start);
    groups.push_back(key.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) return groups;
    start = dash + 1;
  }
}

std::optional<std::string> password_problem(std::string_view password, std::string_view again) {
  // Length is tested first, so a short password is reported as short even if the repetition
  // differs as well.
  if (quorvel_core::utf8::count(password) < min_password_chars) return std::string(texts::too_short_problem);
  if (password != again) return std::string(texts::mismatch_problem);
  return std::nullopt;
}

Strength password_strength(std::string_view password) {
  const std::size_t n = quorvel_core::utf8::count(password);
  if (n == 0) return {"", "neutral", 0};
  if (n < min_password_chars) return {texts::strength_too_short, "danger", 1};
  bool lower = false, upper = false, digit = false, other = false, non_ascii = false, space = false;
  std::set<char32_t> distinct;
  quorvel_core::utf8::for_each(password, [&](char32_t c, std::size_t, std::size_t) {
    distinct.insert(c);
    const bool is_lower = c >= 'a' && c <= 'z';
    const bool is_upper = c >= 'A' && c <= 'Z';
    const bool is_digit = c >= '0' && c <= '9';
    lower |= is_lower;
    upper |= is_upper;
    digit |= is_digit;
    // A character beyond ASCII sets both this flag and the next one, so it adds two points.
    other |= !is_lower && !is_upper && !is_digit && !ascii_white(c);
    non_ascii |= c > 0x7F;
    space |= c == ' ';
  });
  // One point for each kind of character and for each length step. "Abcdefgh12" has lower, upper
  // and digit, so 3 points and medium; the same mix at 14 characters reaches 4 and strong.
  const int score = int(lower) + int(upper) + int(digit) + int(other) + int(non_ascii) + int(space) +
                    int(n >= long_password_chars) + int(n >= very_long_password_chars);
  // Tested before the strong case, so a long password built from fewer than four different
  // characters stays weak whatever its score.
  if (distinct.size() < min_distinct_chars || score < 2) return {texts::strength_weak, "warning", 2};
  if (score >= 4) return {texts::strength_strong, "success", 4};
  return {texts::strength_medium, "info", 3};
}

// Runs the first four steps of a Fisher-Yates shuffle, one byte per step. Swapping only permutes
// the positions, so no group is picked twice. With 8 groups and the bytes 3, 3, 3, 3 the swaps
// reach positions 3, 4, 5 and 6, which become the picks. Fewer than four groups give nothing,
// which also keeps the reads of order[0] to order[3] in range.
std::optional<std::array<std::uint32_t, 4>> pick_groups(std::size_t groups, std::span<const std::uint8_t> bytes) {
  if (groups < 4) return std::nullopt;
  std::vector<std::uint32_t> order(groups);
  std::iota(order.begin(), order.end(), 0u);
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
    std::swap(order[i], order[i + bytes[i] % (groups - i)]);
  }
  std::array<std::uint32_t, 4> picks{order[0], order[1], order[2], order[3]};
  // Ascending order lets the label and the typed fields follow the order of the key.
  std::sort(picks.begin(), picks.end());
  return picks;
}

std::string groups_label(const std::array<std::uint32_t, 4>& picks) {
  std::string numbers;
  for (std::size_t i = 0; i < picks.size(); ++i) {
    if (i > 0) numbers += texts::groups_separator;
    numbers += std::to_string(picks[i] + 1);
  }
  return quorvel_core::fill(texts::groups_label, numbers);
}

bool groups_match(std::string_view key, const std::array<std::uint32_t, 4>& picks,
                  const std::array<std::string, 4>& typed) {
  const auto groups = key_groups(key);
  for (std::size_t i = 0; i < picks.size(); ++i) {
    // Picks made for a longer key fail here instead of reading past the end.
    if (picks[i] >= groups.size()) return false;
    // A blank entry normalizes to nothing and would otherwise equal an empty group of the key.
    if (quorvel_core::trim_white_space(typed[i]).empty()) return false;
    // Both sides go through the same normalization, so case, blanks and look-alike letters do not
    // matter.
    if (normalized_group(typed[i]) != normalized_group(groups[picks[i]])) return false;
  }
  return true;
}

std::string recovery_file_text(std::string_view key) {
  std::string text;
  // The empty views become blank lines around the key; every line, the last included, ends in CR
  // LF.
  for (std::string_view line : {texts::file_title, std::string_view(), key, std::string_view(), texts::file_advice_use,
                                texts::file_advice_keep}) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool valid_email(std::string_view text) {
  const std::string_view email = quorvel_core::trim_white_space(text);
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view domain = email.substr(at + 1);
  // The search for a dot comes first because it also turns away an empty domain, on which front
  // and back must not be called.
  if (domain.find('.') == std::string_view::npos || domain.front() == '.' || domain.back() == '.') return false;
  if (domain.find('@') != std::string_view::npos) return false;
  bool blank = false;
  // The ends were trimmed above, so any blank found here lies inside the address.
  quorvel_core::utf8::for_each(email,
                               [&](char32_t c, std::size_t, std::size_t) { blank |= quorvel_core::is_white_space(c); });
  return !blank;
}

std::string login_error(const HelperError& error, bool by_password) {
  if (error.code == "unauthorized") {
    return std::string(by_password ? texts::wrong_password_login : texts::wrong_code_login);
  }
  return error.message;
}

std::string join_error(bool as_new_device, const HelperError& error, std::string_view device_name) {
  if (!as_new_device && error.code == "forbidden") return quorvel_core::fill(texts::takeover_forbidden, device_name);
  return error.message;
}

RemoveText remove_text(std::string_view device_name, bool this_computer) {
  if (this_computer) {
    return {std::string(texts::remove_self_title), quorvel_core::fill(texts::remove_self_message, device_name)};
  }
  return {quorvel_core::fill(texts::remove_other_title, device_name), std::string(texts::remove_other_message)};
}

std::string platform_text(std::string_view platform) {
  if (platform == "macos") return "macOS";
  if (platform == "windows") return "Windows";
  return std::string(platform);
}

// Compares the raw platform value, not the text from platform_text; an unfamiliar platform matches
// neither side.
bool same_platform(std::string_view source_platform, bool this_is_mac) {
  return source_platform == (this_is_mac ? "macos" : "windows");
}

void sort_devices(std::vector<quorvel_sync::ipc::DeviceInfo>& devices, bool oldest_first) {
  auto synced = [](const quorvel_sync::ipc::DeviceInfo& d) {
    // A device that never synced, or whose time does not parse, counts as 0 and so sorts after
    // those synced since 1970.
    return d.last_sync_at ? parse_rfc3339_ms(*d.last_sync_at).value_or(0) : 0;
  };
  auto joined = [](const quorvel_sync::ipc::DeviceInfo& d) { return parse_rfc3339_ms(d.created_at).value_or(0); };
  std::stable_sort(devices.begin(), devices.end(), [&](const auto& a, const auto& b) {
    const bool a_removed = a.removed_at.has_value(), b_removed = b.removed_at.has_value();
    // Removed devices go last in both orders, ahead of any other criterion.
    if (a_removed != b_removed) return !a_removed;
    // "最早加入在前": by the time each device joined, then by id, so equal times keep one order.
    if (oldest_first) {
      const auto joined_a = joined(a), joined_b = joined(b);
      return joined_a != joined_b ? joined_a < joined_b : a.id < b.id;
    }
    if (a.current != b.current) return a.current;
    // Latest sync first; equal times keep their incoming order because the sort is stable.
    return synced(a) > synced(b);
  });
}

}  // namespace quorvel_sync_host::account
