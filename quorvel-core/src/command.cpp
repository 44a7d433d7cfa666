/*
 * Builds commands with trimmed fields and decides whether a command is acceptable.
 * Command::validate runs its checks in a fixed order and returns the first failure, so a command
 * with several problems reports a single message from texts.hpp. Aliases are judged in normalised
 * form and environment names in upper case, but the checks leave the command itself unchanged.
 * Limits named in characters count Unicode scalar values; those named in bytes count the string's
 * bytes.
 */
#include "quorvel_core/command.hpp"

#include <set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "quorvel_core/normalize.hpp"
#include "quorvel_core/texts.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

constexpr std::size_t max_extra_aliases = 16;
constexpr std::size_t max_alias_characters = 128;
constexpr std::size_t max_category_characters = 64;
constexpr std::size_t max_target_bytes = 32000;
constexpr std::size_t max_title_bytes = 4000;
constexpr std::size_t max_working_dir_bytes = 32000;
constexpr std::size_t max_args = 256;
constexpr std::size_t max_args_total_bytes = 32000;
constexpr std::size_t max_env_entries = 128;
constexpr std::size_t max_env_name_bytes = 256;
constexpr std::size_t max_env_value_bytes = 32000;

std::unexpected<std::string> fail(std::string_view message) { return std::unexpected(std::string(message)); }

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool has_blank_or_control(std::string_view text) {
  bool found = false;
  utf8::for_each(text,
                 [&](char32_t c, std::size_t, std::size_t) { found = found || is_white_space(c) || is_control(c); });
  return found;
}

// Upper-cases by Unicode's full mapping in the root locale, so the result does not depend on the
// system language. "ß" becomes "SS" and therefore collides with "ss".
std::string full_upper(std::string_view text) {
  icu::UnicodeString value =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  value.toUpper(icu::Locale::getRoot());
  std::string out;
  value.toUTF8String(out);
  return out;
}

std::expected<void, std::string> validate_aliases(const Command& command) {
  std::vector<std::string> seen;
  // The main alias comes first in this list, so it obeys the same rules as the extra ones.
  // validate has already capped the list at 17, which keeps the pairwise comparison small.
  for (std::string_view alias : command.aliases()) {
    std::string n = normalize(alias);
    if (n.empty() || has_blank_or_control(n)) return fail(texts::alias_empty_or_blank);
    if (utf8::count(n) > max_alias_characters) return fail(texts::alias_too_long);
    for (const std::string& earlier : seen) {
      if (earlier == n) return fail(texts::alias_duplicate);
    }
    seen.push_back(std::move(n));
  }
  return {};
}

std::expected<void, std::string> validate_env(const Command& command) {
  std::set<std::string> upper_names;
  for (const auto& [name, value] : command.env) {
    // Names differing only in case, such as "Path" and "PATH", are refused here. This loop runs
    // before the other checks, so a repeated name is reported ahead of an invalid one.
    if (!upper_names.insert(full_upper(name)).second) return fail(texts::env_name_duplicate);
  }
  if (command.env.size() > max_env_entries) return fail(texts::env_invalid);
  for (const auto& [name, value] : command.env) {
    if (name.empty() || name.find('=') != std::string::npos || has_nul(name) || name.size() > max_env_name_bytes ||
        has_nul(value) || value.size() > max_env_value_bytes) {
      return fail(texts::env_invalid);
    }
  }
  return {};
}

}  // namespace

std::string_view action_kind_name(ActionKind kind) { return kind == ActionKind::program ? "program" : "open"; }

Command Command::create(std::string_view alias, std::string_view title, std::string_view target) {
  Command command;
  command.alias = trim_white_space(alias);
  command.title = trim_white_space(title);
  command.target = trim_white_space(target);
  return command;
}

// The views point into this command's own strings and last only until it is changed, moved or
// destroyed.
std::vector<std::string_view> Command::aliases() const {
  std::vector<std::string_view> out;
  out.reserve(1 + extra_aliases.size());
  out.emplace_back(alias);
  for (const std::string& extra : extra_aliases) out.emplace_back(extra);
  return out;
}

std::expected<void, std::string> validate_category(std::string_view category) {
  bool control = false;
  utf8::for_each(category, [&](char32_t c, std::size_t, std::size_t) { control = control || is_control(c); });
  // Length is measured after trimming, whereas the control check above read the category whole,
  // edges included.
  if (control || utf8::count(trim_white_space(category)) > max_category_characters) {
    return fail(texts::category_invalid);
  }
  return {};
}

std::expected<void, std::string> Command::validate() const {
  if (extra_aliases.size() > max_extra_aliases) return fail(texts::too_many_extra_aliases);
  if (auto aliases_ok = validate_aliases(*this); !aliases_ok) return aliases_ok;
  if (auto category_ok = validate_category(category); !category_ok) return category_ok;
  // Trimming serves only this test; the size limit below applies to the target as stored.
  if (trim_white_space(target).empty() || has_nul(target)) return fail(texts::target_empty_or_nul);

  bool arg_has_nul = false;
  std::size_t args_bytes = 0;
  for (const std::string& arg : args) {
    arg_has_nul = arg_has_nul || has_nul(arg);
    args_bytes += arg.size();
  }
  // Sizes are bytes: a title of Chinese characters at three bytes each ends at 1333 of them.
  if (target.size() > max_target_bytes || title.size() > max_title_bytes || arg_has_nul) {
    return fail(texts::field_too_long_or_nul);
  }
  if (has_nul(working_dir) || working_dir.size() > max_working_dir_bytes) return fail(texts::working_dir_invalid);
  if (args.size() > max_args || args_bytes > max_args_total_bytes) return fail(texts::too_many_args);
  if (auto env_ok = validate_env(*this); !env_ok) return env_ok;
  if (kind == ActionKind::open && (!args.empty() || !env.empty())) return fail(texts::open_with_args_or_env);
  return {};
}

}  // namespace quorvel_core
