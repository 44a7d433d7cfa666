#pragma once
// Command lists of the Windows launchers ALTRun ("ShortCutList" text files) and ALMRun (INI files with
// /cmds/<number> sections). Only static commands migrate: an entry that depends on run-time substitution is kept
// as a blocked row with the reason, never guessed at. Nothing is executed and the list file is never changed.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel_core/command.hpp"

namespace quorvel_runtime::legacy {

inline constexpr std::size_t max_rows = 50000;

struct LegacyRow {
  quorvel_core::Command command;
  std::string note;                    // where the entry came from
  std::optional<std::string> error;    // why it cannot be migrated; the row is blocked
  std::optional<std::string> warning;  // what was adjusted automatically
};

struct LegacyList {
  std::vector<LegacyRow> rows;  // in file order
  std::string format_label;     // "ALTRun ShortCutList" or "ALMRun INI /cmds"
  std::string encoding_label;   // "UTF-8" or the GBK label
};

// Decodes the bytes (strict UTF-8, else the Windows code page) and reads them by the path's extension.
// The error is a finished sentence that refuses the whole file.
std::expected<LegacyList, std::string> read_legacy(const std::filesystem::path& path, std::string_view bytes);

struct DecodedText {
  std::string text;
  std::string encoding_label;
};
std::expected<DecodedText, std::string> decode_legacy_text(std::string_view bytes);

using Folder = std::optional<std::filesystem::path>;
std::expected<std::vector<LegacyRow>, std::string> parse_altrun(std::string_view text, const Folder& folder);
std::expected<std::vector<LegacyRow>, std::string> parse_almrun(std::string_view text, const Folder& folder);

// ---- one Windows command line ----

struct LegacyCommand {
  quorvel_core::Command command;
  std::optional<std::string> error;
  std::optional<std::string> warning;
};
LegacyCommand legacy_command(std::string_view alias, std::string_view title, std::string_view command_text,
                             const Folder& folder);

// The target and the rest of an unquoted command line that starts with a Windows path containing blanks.
std::optional<std::pair<std::string, std::string>> resolve_unquoted_path(std::string_view command);
std::vector<std::string> split_command_line(std::string_view text);
bool has_unbalanced_quote(std::string_view text);

// ---- helpers shared by both readers ----

bool has_percent_pair(std::string_view text);
// Replaces an alias that contains white space by its alias form; the note says so.
std::optional<std::string> fix_alias(quorvel_core::Command& command);
std::optional<std::string> join_notes(std::optional<std::string> first, std::optional<std::string> second);
LegacyRow error_row(std::size_t line_number, std::string_view raw_line, std::string_view message);

}  // namespace quorvel_runtime::legacy
