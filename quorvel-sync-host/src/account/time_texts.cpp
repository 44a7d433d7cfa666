/*
 * Converts between timestamps and milliseconds since 1970 and words times for display.
 * parse_rfc3339_ms reads the fields with number and turns the date into a day count through
 * days_from_civil; utc_text does the reverse calculation. The display functions fall back to the
 * text they were given when it cannot be read, so odd input is shown rather than lost. The current
 * time is passed in, so results depend only on the arguments.
 */
#include <charconv>
#include <cstdio>

#include <quorvel_core/fill.hpp>

#include "account/account_texts.hpp"
#include "quorvel_sync_host/account_rules.hpp"

namespace quorvel_sync_host::account {
namespace {

constexpr std::int64_t minute_ms = 60'000;
constexpr std::int64_t hour_ms = 3'600'000;
constexpr std::int64_t day_ms = 86'400'000;

// A decimal field with an optional sign and at least one digit, filling the whole span.
std::optional<std::int64_t> number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign leaves nothing and is refused, just like an empty field.
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // There is no overflow check: the callers here pass four characters at most.
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month and day may lie outside their usual range).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Counts years from March, which puts the leap day at the end. For 1970-01-01 the year becomes
  // 1969, era 4, year of era 369 and day of year 306; the day of era is 135080, and 584388 +
  // 135080 - 719468 gives 0.
  y -= m <= 2;
  // Integer division rounds toward zero, so negative years are shifted by 399 to round down
  // instead.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text) {
  // More than 19 characters guarantees that every fixed position below exists, as does text[19],
  // where the fraction or zone begins.
  if (text.size() <= 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ')) {
    return std::nullopt;
  }
  const auto year = number(text.substr(0, 4)), month = number(text.substr(5, 2)), day = number(text.substr(8, 2));
  const auto hour = number(text.substr(11, 2)), minute = number(text.substr(14, 2)),
             second = number(text.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  std::size_t pos = 19;
  std::int64_t millis = 0;
  if (text[pos] == '.') {
    ++pos;
    const std::size_t digits_from = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    if (pos == digits_from) return std::nullopt;
    // Takes exactly three digits, padding with zeros and cutting the rest: ".5" gives 500 and
    // ".1239" gives 123.
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t at = digits_from + i;
      millis = millis * 10 + (at < pos ? text[at] - '0' : 0);
    }
  }
  if (pos >= text.size()) return std::nullopt;
  std::int64_t offset_ms = 0;
  const char zone = text[pos];
  if (zone == 'Z' || zone == 'z') {
    if (pos + 1 != text.size()) return std::nullopt;
  } else if (zone == '+' || zone == '-') {
    if (text.size() < pos + 6) return std::nullopt;
    const std::string_view hh = text.substr(pos + 1, 2), mm = text.substr(pos + 4, 2);
    // number would accept a sign here, so the digits are checked first; that also makes the two
    // dereferences below valid.
    if (!is_digit(hh[0]) || !is_digit(hh[1]) || !is_digit(mm[0]) || !is_digit(mm[1])) return std::nullopt;
    offset_ms = (*number(hh) * 60 + *number(mm)) * minute_ms;
    if (zone == '-') offset_ms = -offset_ms;
  } else {
    return std::nullopt;
  }
  const std::int64_t days = days_from_civil(*year, *month, *day);
  // Local time minus its offset is UTC: 01:00 at +01:00 on 1970-01-01 gives 3,600,000 - 3,600,000
  // = 0.
  return days * day_ms + *hour * hour_ms + *minute * minute_ms + *second * 1000 + millis - offset_ms;
}

std::string when_text(const std::optional<std::string>& time, std::int64_t now_ms) {
  if (!time) return std::string(texts::never_synced);
  const auto at = parse_rfc3339_ms(*time);
  if (!at) return *time;
  const std::int64_t age = now_ms - *at;
  // A time in the future has a negative age and also reads as just now.
  if (age < minute_ms) return std::string(texts::just_now);
  if (age < hour_ms) return quorvel_core::fill(texts::minutes_ago, std::to_string(age / minute_ms));
  // Whole units are cut, not rounded: 119 minutes is still 1 hour.
  if (age < day_ms) return quorvel_core::fill(texts::hours_ago, std::to_string(age / hour_ms));
  return quorvel_core::fill(texts::days_ago, std::to_string(age / day_ms));
}

std::string last_sync_text(const std::optional<std::string>& time, std::int64_t now_ms) {
  if (!time) return std::string(texts::never_synced);
  return quorvel_core::fill(texts::last_sync, when_text(time, now_ms));
}

std::string day_text(std::string_view day) {
  if (day.size() < 10) return std::string(day);
  const auto month = number(day.substr(5, 2)), date = number(day.substr(8, 2));
  // Text that is too short or has no numbers in these places is returned unchanged; "2024-03-05"
  // gives 3 and 5 without leading zeros.
  if (!month || !date) return std::string(day);
  return quorvel_core::fill(texts::day, std::to_string(*month), std::to_string(*date));
}

std::string date_text(std::string_view time) {
  // A continuation byte at position 10 means that cutting there would split a UTF-8 character, so
  // the text stays whole.
  if (time.size() <= 10 || (static_cast<unsigned char>(time[10]) & 0xC0) == 0x80) return std::string(time);
  return std::string(time.substr(0, 10));
}

std::string utc_text(std::int64_t ms) {
  std::int64_t seconds = ms / 1000;
  // Rounds down for times before 1970. With -1 ms, seconds becomes -1, then rest 86399 and days
  // -1, which prints as 1969-12-31T23:59:59Z.
  if (ms % 1000 < 0) --seconds;
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days since the epoch.
  const std::int64_t z = days + 719468;
  // Undoes days_from_civil: day 0 gives era 4, day of era 135080, year of era 369 and day of year
  // 306. That makes mp 10, so January 1st, and the year 369 + 1600 + 1 = 1970.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest % 3600 / 60), static_cast<long long>(rest % 60));
  return buffer;
}

}  // namespace quorvel_sync_host::account
