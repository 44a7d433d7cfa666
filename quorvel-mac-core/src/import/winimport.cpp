/*
 * Decides whether an imported command's target belongs to Windows and, if so, turns it into a
 * command for an installed Mac application or blocks it with a message. Text tests on the target
 * come first; a target that passes as Windows is then looked up by title, aliases and file stem in
 * an index built once from a catalogue copy. The outcome travels as a variant, from which the
 * candidate is rewritten, refused or handed back untouched.
 */
#include "import/winimport.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <quorvel_core/fill.hpp>
#include <quorvel_core/normalize.hpp>
#include <quorvel_core/utf8.hpp>

namespace quorvel_mac_core::winimport {
namespace {

using quorvel_core::Command;

// Compared with lowered text, so every entry here has to be lower case.
constexpr std::array<std::string_view, 6> program_suffixes = {".exe", ".lnk", ".bat", ".cmd", ".ps1", ".msc"};
constexpr std::array<std::string_view, 7> program_names = {"cmd",      "pwsh",     "start",     "control",
                                                           "explorer", "rundll32", "powershell"};
constexpr std::string_view windows_path_refusal = "这是 Windows 上的路径，在 Mac 上无法打开";
constexpr std::string_view rewritten_note = "已改为 Mac 上的“{0}”";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Changes only the bytes A to Z, so multi-byte UTF-8 sequences pass through intact and the length
// stays the same.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ends_with_program_suffix(std::string_view lowered) {
  return std::ranges::any_of(program_suffixes, [&](std::string_view s) { return lowered.ends_with(s); });
}

bool is_url_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  // A colon before index 2 is refused, which keeps a drive such as "C:" from counting as a scheme,
  // while "https:" with its colon at 5 passes. The same test makes text[0] safe to read.
  if (colon == std::string_view::npos || colon < 2 || !is_ascii_letter(text[0])) return false;
  return std::ranges::all_of(text.substr(0, colon), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '.' || c == '-';
  });
}

// The last component after the last "/" or backslash, without the text from its last "."; a component whose
// only "." is its first character stays whole.
std::string_view file_stem(std::string_view path) {
  // Both separators count, since the path may come from either system: "C:\Tools\Foo.Bar.exe"
  // gives "Foo.Bar".
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

// The bundle path as command text: bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path) {
  std::string text;
  quorvel_core::utf8::for_each(path.string(),
                               [&](char32_t c, std::size_t, std::size_t) { quorvel_core::utf8::append(text, c); });
  return text;
}

}  // namespace

bool has_env_reference(std::string_view text) {
  // Text after the last "%" is never stored, so an unpaired sign yields no candidate: "50%" gives
  // the single segment "50". In "%a b%c%d" only "a b" is tested, and its space rejects it; "c"
  // lies between two pairs and is skipped.
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find('%', start);
    if (at == std::string_view::npos) break;
    segments.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // segments[0] precedes the first "%"; candidates lie between the first and second, third and fourth, …
  for (std::size_t i = 1; i < segments.size(); i += 2) {
    const std::string_view name = segments[i];
    if (!name.empty() && std::ranges::all_of(name, [](char c) {
          return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '(' || c == ')';
        })) {
      return true;
    }
  }
  return false;
}

std::string_view program_token(std::string_view text) {
  text = quorvel_core::trim_white_space(text);
  if (text.starts_with('"')) {
    text.remove_prefix(1);
    // With no closing quote find returns npos, and substr then takes the whole rest.
    return text.substr(0, text.find('"'));
  }
  std::size_t end = 0;
  while (end < text.size()) {
    // Steps by whole code points, so white space outside ASCII also ends the word and no character
    // is cut in half.
    const auto d = quorvel_core::utf8::decode(text, end);
    if (quorvel_core::is_white_space(d.c)) break;
    end += d.length;
  }
  return text.substr(0, end);
}

bool is_windows_target(const Command& command) {
  const std::string_view target = quorvel_core::trim_white_space(command.target);
  if (target.empty()) return false;
  if (target.size() >= 3 && is_ascii_letter(target[0]) && target[1] == ':' && (target[2] == '/' || target[2] == '\\')) {
    return true;
  }
  if (target.starts_with("\\\\")) return true;
  if (is_url_scheme(target)) return false;
  if (has_env_reference(target)) return true;
  if (target.find('\\') != std::string_view::npos) return true;
  std::string trimmed = lower_ascii(target);
  while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  // The whole target is tested before its first word, which catches unquoted names with spaces:
  // "My Tool.lnk" matches here although its first word is "My". The word test below then catches
  // "setup.exe /s", where arguments hide the suffix.
  if (ends_with_program_suffix(trimmed)) return true;
  std::string token = lower_ascii(program_token(target));
  if (ends_with_program_suffix(token)) return true;
  if (token.ends_with(".exe")) token.resize(token.size() - 4);
  return std::ranges::find(program_names, token) != program_names.end();
}

// Both maps hold positions in apps_, not pointers, so they stay valid when the matcher is copied
// or moved.
AppMatcher::AppMatcher(std::vector<catalog::AppEntry> apps) : apps_(std::move(apps)) {
  for (std::size_t i = 0; i < apps_.size(); ++i) {
    const catalog::AppEntry& app = apps_[i];
    by_key_.emplace(app.key, i);
    // emplace keeps an earlier application's entry, so a name finds the first application in catalogue order.
    first_by_name_.emplace(quorvel_core::normalize(app.title), i);
    first_by_name_.emplace(quorvel_core::normalize(app.file_stem), i);
    for (const std::string& name : app.names) first_by_name_.emplace(quorvel_core::normalize(name), i);
  }
}

// The name must already have gone through normalize, as the keys did. The result points into apps_
// and lives no longer than the matcher.
const catalog::AppEntry* AppMatcher::find(const std::string& normalised_name) const {
  const auto found = first_by_name_.find(normalised_name);
  return found == first_by_name_.end() ? nullptr : &apps_[found->second];
}

const catalog::AppEntry* AppMatcher::get(const std::string& key) const {
  const auto found = by_key_.find(key);
  return found == by_key_.end() ? nullptr : &apps_[found->second];
}

namespace {

// The application a Windows target corresponds to, nothing when there is none.
const catalog::AppEntry* mac_counterpart(const Command& command, const AppMatcher& apps) {
  // Names are tried in the order they are added, so a match on the title wins over one on an
  // alias, and the file stem comes last. Empty and repeated names are dropped, so an empty title
  // cannot match an application whose name normalises to nothing.
  std::vector<std::string> names;
  auto add = [&](std::string_view text) {
    std::string n = quorvel_core::normalize(text);
    if (!n.empty() && std::ranges::find(names, n) == names.end()) names.push_back(std::move(n));
  };
  add(command.title);
  for (auto alias : command.aliases()) add(alias);
  // The word is isolated first, so arguments do not reach the stem: "\"C:\Tools\Foo.exe\" -x"
  // gives "Foo".
  add(file_stem(program_token(command.target)));
  for (const auto& name : names) {
    if (const catalog::AppEntry* app = apps.find(name)) return app;
  }
  return nullptr;
}

}  // namespace

PlatformCheck check_platform(const Command& command, const AppMatcher& apps) {
  if (!is_windows_target(command)) return NotWindows{};
  if (const catalog::AppEntry* app = mac_counterpart(command, apps)) {
    return MacMatch{app->key, quorvel_core::fill(rewritten_note, app->title)};
  }
  return NoMacMatch{std::string(windows_path_refusal)};
}

std::pair<quorvel_runtime::review::ReviewCandidate, std::optional<command_type::Binding>> adjust_candidate(
    quorvel_runtime::review::ReviewCandidate candidate, const AppMatcher& apps) {
  // A candidate that already carries an error keeps it, and one without a command has nothing to
  // check.
  if (!candidate.command || candidate.error) return {std::move(candidate), std::nullopt};
  PlatformCheck check = check_platform(*candidate.command, apps);
  if (std::holds_alternative<NotWindows>(check)) return {std::move(candidate), std::nullopt};
  if (auto* refused = std::get_if<NoMacMatch>(&check)) {
    // The command is removed together with setting the error, so a refused candidate never carries
    // both.
    candidate.command.reset();
    candidate.error = refused->message;
    return {std::move(candidate), std::nullopt};
  }
  auto& match = std::get<MacMatch>(check);
  const catalog::AppEntry* app = apps.get(match.key);
  if (!app) return {std::move(candidate), std::nullopt};

  // A reference into the candidate, so everything needed from it must be copied before the
  // assignment to candidate.command below. The args, working_dir and env of the Windows command
  // are not carried over.
  const Command& old = *candidate.command;
  Command rewritten = Command::create(old.alias, old.title, path_text(app->path));
  rewritten.extra_aliases = old.extra_aliases;
  rewritten.category = old.category;
  rewritten.enabled = old.enabled;
  if (rewritten.title.empty()) rewritten.title = app->title;
  candidate.command = std::move(rewritten);
  candidate.error.reset();
  candidate.warning = std::move(match.note);
  std::optional<command_type::Binding> binding;
  // Without a bundle id the command is still rewritten, but it relies on its path alone because no
  // binding is returned.
  if (!app->bundle_id.empty()) binding = command_type::Binding{command_type::BindingRole::app, app->bundle_id};
  return {std::move(candidate), std::move(binding)};
}

}  // namespace quorvel_mac_core::winimport
