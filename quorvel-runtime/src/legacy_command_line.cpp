// Windows command lines of ALTRun and ALMRun entries: the first token becomes the target, the rest the arguments.
// Splitting follows the Windows quoting rules. An unquoted path with blanks ("C:\Program Files\…\app.exe -x")
// cannot be split by those rules, so the first prefix ending in a program extension is taken as the target and
// the entry is flagged for the user to check.

#include <algorithm>
#include <array>

#include "legacy_texts.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"
#include "quorvel_runtime/legacy.hpp"

namespace quorvel_runtime::legacy {
namespace {

using quorvel_core::is_white_space;
using quorvel_core::trim_white_space;
namespace utf8 = quorvel_core::utf8;

// Written without the dot and compared without regard to ASCII case, so "APP.EXE" matches.
constexpr std::array<std::string_view, 7> program_extensions = {"exe", "com", "bat", "cmd", "lnk", "msc", "ps1"};

bool ascii_iequal(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool has_white_space(std::string_view text) {
  bool found = false;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { found = found || is_white_space(c); });
  return found;
}

// Keeps leading blanks. The pointer difference relies on trim_white_space returning a view into
// the same buffer.
std::string_view trim_end(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return trimmed;
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

std::string_view trim_start(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return trimmed;
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// Accepts "C:\", "d:/" and a leading double backslash. A path that begins with a quote fails,
// which leaves it to the ordinary splitting.
bool starts_with_windows_path(std::string_view text) {
  const bool drive = text.size() >= 3 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
                     text[1] == ':' && (text[2] == '/' || text[2] == '\\');
  return drive || text.starts_with("\\\\");
}

// Looks at the last path component, so the folder in "C:\a.com\tool" does not count. A name that
// is nothing but an extension, such as ".exe", is refused.
bool has_program_extension(std::string_view candidate) {
  const std::size_t slash = candidate.find_last_of("/\\");
  const std::string_view component = slash == std::string_view::npos ? candidate : candidate.substr(slash + 1);
  const std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = component.substr(dot + 1);
  return std::ranges::any_of(program_extensions, [&](std::string_view e) { return ascii_iequal(e, extension); });
}

}  // namespace

// Quotes group text and are dropped: "C:\My App\x.exe" in quotes followed by -q gives the path and
// -q. Runs of blanks give no empty tokens.
std::vector<std::string> split_command_line(std::string_view text) {
  const std::string_view line = trim_white_space(text);
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  auto flush = [&] {
    if (!token.empty()) tokens.push_back(std::move(token));
    token.clear();
  };
  for (std::size_t pos = 0; pos < line.size();) {
    if (line[pos] == '\\') {
      std::size_t run = 0;
      while (pos + run < line.size() && line[pos + run] == '\\') ++run;
      pos += run;
      // Backslashes are special just before a quote, where each pair stands for one. Two and a
      // quote give one backslash and switch quoting; three and a quote give one backslash and a
      // literal quote.
      if (pos < line.size() && line[pos] == '"') {
        token.append(run / 2, '\\');
        if (run % 2 == 0) {
          quoted = !quoted;
        } else {
          token.push_back('"');
        }
        ++pos;
      } else {
        // Elsewhere they are ordinary characters, so "C:\dir" passes unchanged.
        token.append(run, '\\');
      }
      continue;
    }
    if (line[pos] == '"') {
      quoted = !quoted;
      ++pos;
      continue;
    }
    // Decoding whole characters lets blanks outside ASCII separate tokens and keeps multi-byte
    // characters in one piece.
    const utf8::Decoded d = utf8::decode(line, pos);
    if (!quoted && is_white_space(d.c)) {
      flush();
    } else {
      token.append(line.substr(pos, d.length));
    }
    pos += d.length;
  }
  flush();
  return tokens;
}

// Counts backslashes by the same parity as split_command_line, and the two must stay in step. In
// "C:\dir\" with quotes around it, the last quote is escaped, so the text counts as unclosed.
bool has_unbalanced_quote(std::string_view text) {
  bool quoted = false;
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '"' && backslashes % 2 == 0) quoted = !quoted;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return quoted;
}

// Returns target and remaining text, or nothing if the ordinary quoting rules should decide. For
// C:\Program Files\App\app.exe -x, the prefix "C:\Program" has no program extension; the next one
// kept is "C:\Program Files\App\app.exe", leaving "-x".
std::optional<std::pair<std::string, std::string>> resolve_unquoted_path(std::string_view command) {
  const bool has_quote = command.find('"') != std::string_view::npos;
  std::optional<std::string_view> chosen;
  auto consider = [&](std::string_view candidate) {
    if (!chosen && candidate.find('"') == std::string_view::npos && has_program_extension(candidate)) {
      chosen = candidate;
    }
  };
  // Prefixes before each blank come in increasing length, so the first kept one is the shortest.
  utf8::for_each(command, [&](char32_t c, std::size_t pos, std::size_t) {
    if (is_white_space(c)) consider(trim_end(command.substr(0, pos)));
  });
  // The loop stops short of the full text, so a path without arguments is tried here.
  consider(command);
  if (!chosen) {
    // Without quotes or a program extension the whole text is the target, as for "C:\My
    // Docs\notes.txt".
    if (has_quote) return std::nullopt;
    return std::pair{std::string(command), std::string()};
  }
  // In C:\a.exe "x y" the target has no blanks, so the quoting rules split it correctly and no
  // guess is needed.
  if (has_quote && !has_white_space(*chosen)) return std::nullopt;
  return std::pair{std::string(*chosen), std::string(trim_start(command.substr(chosen->size())))};
}

// The command is filled in even when an error is set, so the row can still be shown.
LegacyCommand legacy_command(std::string_view alias, std::string_view title, std::string_view command_text,
                             const Folder& folder) {
  const std::string_view command = trim_white_space(command_text);
  std::vector<std::string> tokens;
  std::optional<std::string> warning;
  bool resolved = false;
  if (has_white_space(command) && starts_with_windows_path(command)) {
    if (auto split = resolve_unquoted_path(command)) {
      tokens.push_back(split->first);
      for (auto& t : split_command_line(split->second)) tokens.push_back(std::move(t));
      // If nothing follows the target, no division was guessed and no warning is due.
      if (!split->second.empty()) warning = texts::fill(texts::guessed_target, split->first);
      resolved = true;
    }
  }
  if (!resolved) tokens = split_command_line(command_text);

  const std::string target = tokens.empty() ? std::string() : tokens.front();
  LegacyCommand result{quorvel_core::Command::create(alias, title, target), std::nullopt, std::move(warning)};
  // Arguments make it a program; without them the kind that create chose stays.
  if (tokens.size() >= 2) {
    result.command.args.assign(tokens.begin() + 1, tokens.end());
    result.command.kind = quorvel_core::ActionKind::program;
  }
  // Absolute paths of this system and URLs get no working directory; other targets run from the
  // list's folder.
  if (!target.starts_with('/') && target.find("://") == std::string::npos && folder) {
    result.command.working_dir = folder->string();
  }

  // The unclosed quote is tested first because it makes the split itself unreliable. The last case
  // covers text that is present but yields no target, such as a pair of quotes with nothing
  // between.
  if (has_unbalanced_quote(command_text)) {
    result.error = std::string(texts::unclosed_quote);
  } else if (command.empty()) {
    result.error = std::string(texts::empty_command);
  } else if (tokens.empty() || target.empty()) {
    result.error = std::string(texts::unsplittable);
  }
  return result;
}

}  // namespace quorvel_runtime::legacy
