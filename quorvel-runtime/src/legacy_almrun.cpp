// ALMRun INI lists: one command per "[cmds/<number>]" section with cmd, name, desc, key and workdir keys.

#include <map>

#include "legacy_lines.hpp"
#include "legacy_texts.hpp"
#include "quorvel_runtime/legacy.hpp"

namespace quorvel_runtime::legacy {
namespace {

// What has been gathered for one numbered section. A later problem overwrites `error`, so the row
// reports the last one found.
struct Group {
  std::size_t first_line = 0;
  std::string section;  // header text with backslashes as slashes, case kept
  std::map<std::string, std::string> values;
  std::optional<std::string> error;

  // A missing key and a key with an empty value look the same to the caller.
  std::string value(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
};

// Expects lower-case text with forward slashes. "cmds/7" and "cmds/007" both give 7 and so name
// the same group; "cmds/" and "cmds/7/x" give nothing.
std::optional<unsigned long long> command_group_number(std::string_view lowered) {
  if (!lowered.starts_with("cmds/")) return std::nullopt;
  unsigned long long number = 0;
  if (!lines::parse_u64(lowered.substr(5), number)) return std::nullopt;
  return number;
}

// The file stem of a path whose only separator is "/", the way a path of this system reads it.
std::string file_stem(std::string_view target) {
  while (target.size() > 1 && target.ends_with('/')) target.remove_suffix(1);
  // "/opt/tool.tar.gz" gives "tool.tar": just the last extension goes. A leading dot is part of
  // the name, so "/home/.profile" gives ".profile".
  const std::size_t slash = target.rfind('/');
  std::string_view name = slash == std::string_view::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

// Text that would need substitution at run time. The "%P" test ignores case and needs no closing
// sign, so "%p" and "%PATH%" both match; it looks at the command alone, not at the working
// directory.
bool is_dynamic(std::string_view cmd, std::string_view workdir) {
  return cmd.find("${") != std::string_view::npos || lines::upper_ascii(cmd).find("%P") != std::string::npos ||
         has_percent_pair(cmd) || workdir.find("${") != std::string_view::npos || has_percent_pair(workdir);
}

LegacyRow group_row(const Group& group, const Folder& folder) {
  const std::string cmd = group.value("cmd");
  const std::string name = group.value("name");
  const std::string desc = group.value("desc");
  const std::string key = group.value("key");
  const std::string workdir = group.value("workdir");

  LegacyCommand migrated = legacy_command(name, desc.empty() ? name : desc, cmd, folder);
  // Must come before fix_alias, since a file stem can contain blanks too: "/opt/My Tool.sh" gives
  // "My Tool", which then needs the same repair as a written name.
  if (name.empty()) migrated.command.alias = file_stem(migrated.command.target);
  std::optional<std::string> alias_note = fix_alias(migrated.command);
  // Replaces the default that legacy_command set. With the list in "/lists", "data" becomes
  // "/lists/data"; without a folder the text is kept as written.
  if (!workdir.empty()) {
    migrated.command.working_dir = workdir.starts_with('/') || !folder ? workdir : (*folder / workdir).string();
  }

  // One error is kept per row, and later checks win: a problem in the section outranks one from
  // splitting the command, Lua outranks both, and dynamic markers outrank Lua.
  std::optional<std::string> error = group.error ? group.error : migrated.error;
  // Trimming both ends does not change what the text begins with.
  if (lines::upper_ascii(quorvel_core::trim_white_space(cmd)).starts_with("--LUA")) {
    error = std::string(texts::almrun_lua);
  }
  if (is_dynamic(cmd, workdir)) error = std::string(texts::almrun_dynamic);

  return LegacyRow{
      std::move(migrated.command),
      texts::fill(texts::almrun_note, group.section, std::to_string(group.first_line),
                  key.empty() ? texts::almrun_no_hotkey : std::string_view(key), cmd),
      std::move(error),
      join_notes(std::move(alias_note), std::move(migrated.warning)),
  };
}

}  // namespace

// Groups are keyed by number, so rows come out in ascending number whatever the order in the file:
// sections 10, 2, 5 give rows 2, 5, 10.
std::expected<std::vector<LegacyRow>, std::string> parse_almrun(std::string_view text, const Folder& folder) {
  std::map<unsigned long long, Group> groups;
  // Points into `groups` between lines. This holds because inserting into a std::map does not move
  // its existing elements; a container that relocates them would leave it dangling.
  Group* current = nullptr;
  bool old_layout_seen = false;

  lines::for_each_line(text, [&](std::size_t number, std::string_view raw) {
    const std::string_view line = quorvel_core::trim_white_space(raw);
    if (line.empty() || line.starts_with(';') || line.starts_with('#')) return;
    if (line.starts_with('[') && line.ends_with(']') && line.size() >= 2) {
      std::string section(quorvel_core::trim_white_space(line.substr(1, line.size() - 2)));
      for (char& c : section) {
        if (c == '\\') c = '/';
      }
      const std::string lowered = lines::lower_ascii(section);
      // Just remembered here. It selects the message if no numbered group turns up, and has no
      // effect otherwise.
      if (lowered == "command" || lowered.starts_with("command/")) old_layout_seen = true;
      // Cleared before the number is tested, so that lines under an unrelated section are skipped
      // instead of landing in the previous group.
      current = nullptr;
      if (auto group_number = command_group_number(lowered)) {
        // A section that appears again continues the first one and keeps that one's line number
        // and header. Keys it repeats are then reported as duplicates.
        auto [it, created] = groups.try_emplace(*group_number);
        if (created) {
          it->second.first_line = number;
          it->second.section = std::move(section);
        }
        current = &it->second;
      }
      return;
    }
    if (!current) return;
    // The first equals sign splits the line, so "cmd=app --x=1" has the value "app --x=1".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      current->error = texts::fill(texts::almrun_not_key_value, std::to_string(number));
      return;
    }
    std::string key = lines::lower_ascii(quorvel_core::trim_white_space(line.substr(0, equals)));
    std::string value(quorvel_core::trim_white_space(line.substr(equals + 1)));
    // The last value of a repeated key wins, but the row still carries an error. `key` is copied
    // here, not moved, because the message below uses it.
    auto [it, inserted] = current->values.insert_or_assign(key, std::move(value));
    if (!inserted) current->error = texts::fill(texts::almrun_duplicate_key, key);
  });

  if (groups.empty()) {
    return std::unexpected(std::string(old_layout_seen ? texts::almrun_old_layout : texts::almrun_no_groups));
  }
  if (groups.size() > max_rows) return std::unexpected(std::string(texts::too_many_rows));
  std::vector<LegacyRow> rows;
  rows.reserve(groups.size());
  for (const auto& [number, group] : groups) rows.push_back(group_row(group, folder));
  return rows;
}

}  // namespace quorvel_runtime::legacy
