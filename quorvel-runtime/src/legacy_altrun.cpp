// ALTRun "ShortCutList": old lines "alias,title,command" (or with full-width commas) and new lines
// "F<frequency>|<parameter type>|alias|title|command".

#include "legacy_lines.hpp"
#include "legacy_texts.hpp"
#include "quorvel_runtime/legacy.hpp"

namespace quorvel_runtime::legacy {
namespace {

// The views point into the list's text and are valid while that text lives. An entry can carry an
// error and still have its fields filled, so the row shows what was read.
struct Entry {
  std::string_view alias, title, command, parameter_type;
  std::optional<std::string> error;
};

// The number is checked and then dropped. "12" and "+12" pass; an empty text, "+ 12" and a value
// beyond 64 bits fail.
bool is_frequency(std::string_view text) {
  text = quorvel_core::trim_white_space(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  unsigned long long ignored = 0;
  return lines::parse_u64(text, ignored);
}

// The caller has checked for the leading "F", so dropping one character from the first field is
// valid; a bare "F" leaves nothing and is refused. The command comes last and keeps its own bars:
// "F3||np|Notepad|app a|b" has the command "app a|b".
std::optional<Entry> read_new_format(std::string_view line) {
  const auto fields = lines::split_fields(line, "|", 5);
  if (fields.size() != 5 || !is_frequency(fields[0].substr(1)) || fields[2].empty()) return std::nullopt;
  Entry entry{fields[2], fields[3], fields[4], fields[1], std::nullopt};
  if (!fields[1].empty()) entry.error = texts::fill(texts::altrun_dynamic_type, fields[1]);
  return entry;
}

std::optional<Entry> read_old_format(std::string_view line) {
  // One ASCII comma anywhere selects the ASCII separator, and full-width commas are then plain
  // text. The limit of three fields keeps commas inside the command: "c,Calc,calc.exe a,b" ends in
  // "calc.exe a,b".
  const std::string_view separator = line.find(',') != std::string_view::npos ? "," : "，";
  const auto fields = lines::split_fields(line, separator, 3);
  if (fields.size() != 3 || fields[0].empty()) return std::nullopt;
  return Entry{fields[0], fields[1], fields[2], {}, std::nullopt};
}

bool has_dynamic_marker(std::string_view command) {
  if (command.starts_with('@')) return true;
  const std::string upper = lines::upper_ascii(command);
  // Compared with the upper-cased command, so a marker added here must be in upper case or it will
  // not match.
  for (std::string_view marker : {"%P", "%CLIPBOARD%", "%FOREGROUND", "{QUERY}", "${"}) {
    if (upper.find(marker) != std::string::npos) return true;
  }
  return has_percent_pair(command);
}

}  // namespace

std::expected<std::vector<LegacyRow>, std::string> parse_altrun(std::string_view text, const Folder& folder) {
  std::vector<LegacyRow> rows;
  lines::for_each_line(text, [&](std::size_t number, std::string_view raw) {
    const std::string_view line = quorvel_core::trim_white_space(raw);
    if (line.empty() || line.starts_with('%')) return;
    // Both signs are needed: an old line whose alias begins with "F" stays old as long as it has
    // no bar.
    const bool new_format = line.starts_with('F') && line.find('|') != std::string_view::npos;
    std::optional<Entry> entry = new_format ? read_new_format(line) : read_old_format(line);
    if (!entry) {
      rows.push_back(error_row(number, raw, new_format ? texts::altrun_new_incomplete : texts::altrun_old_unreadable));
      return;
    }
    // Replaces an error about the parameter type if there was one.
    if (has_dynamic_marker(entry->command)) entry->error = std::string(texts::altrun_markers);

    LegacyCommand migrated = legacy_command(entry->alias, entry->title, entry->command, folder);
    // fix_alias fills an empty title just when the alias has blanks; this covers the other
    // aliases.
    if (migrated.command.title.empty()) migrated.command.title = std::string(entry->alias);
    std::optional<std::string> alias_note = fix_alias(migrated.command);
    const std::string_view type = entry->parameter_type.empty() ? texts::static_type : entry->parameter_type;
    rows.push_back(LegacyRow{
        std::move(migrated.command),
        texts::fill(texts::altrun_note, std::to_string(number), type, entry->command),
        entry->error ? entry->error : migrated.error,
        join_notes(std::move(alias_note), std::move(migrated.warning)),
    });
  });
  // Counted after the whole list is read, error rows included. A list with no entries gives an
  // empty result, not an error.
  if (rows.size() > max_rows) return std::unexpected(std::string(texts::too_many_rows));
  return rows;
}

}  // namespace quorvel_runtime::legacy
