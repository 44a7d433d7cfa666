/*
 * Turns the bytes of an old launcher list into rows for import, or into one message that refuses
 * the whole list. read_legacy decodes the bytes first, then picks a parser by file extension and
 * passes it the list's folder for commands that need a working directory. The small helpers before
 * it are shared by the parsers, so that both report blanks in aliases and combined notes alike.
 */
#include "quorvel_runtime/legacy.hpp"

#include "legacy_lines.hpp"
#include "legacy_texts.hpp"
#include "quorvel_core/alias.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_runtime::legacy {

// Two percent signs anywhere count, as in "%TEMP%\a"; a single one, as in "100%", does not.
bool has_percent_pair(std::string_view text) {
  const std::size_t first = text.find('%');
  return first != std::string_view::npos && text.find('%', first + 1) != std::string_view::npos;
}

std::optional<std::string> fix_alias(quorvel_core::Command& command) {
  bool spaced = false;
  quorvel_core::utf8::for_each(
      command.alias, [&](char32_t c, std::size_t, std::size_t) { spaced = spaced || quorvel_core::is_white_space(c); });
  if (!spaced) return std::nullopt;
  // The copy is taken before the overwrite because the title and the note both need the old text.
  std::string old_alias = command.alias;
  command.alias = quorvel_core::alias_from_name(old_alias);
  if (command.title.empty()) command.title = old_alias;
  return texts::fill(texts::alias_fixed, old_alias, command.alias);
}

// With one note present it is returned unchanged; with neither, the result is empty.
std::optional<std::string> join_notes(std::optional<std::string> first, std::optional<std::string> second) {
  if (first && second) return texts::fill(texts::notes_joined, *first, *second);
  return first ? first : second;
}

LegacyRow error_row(std::size_t line_number, std::string_view raw_line, std::string_view message) {
  const std::string number = std::to_string(line_number);
  return LegacyRow{
      quorvel_core::Command::create(texts::fill(texts::error_row_alias, number),
                                    texts::fill(texts::error_row_title, number), raw_line),
      texts::fill(texts::error_row_note, raw_line),
      std::string(message),
      std::nullopt,
  };
}

std::expected<LegacyList, std::string> read_legacy(const std::filesystem::path& path, std::string_view bytes) {
  auto decoded = decode_legacy_text(bytes);
  if (!decoded) return std::unexpected(decoded.error());

  std::string extension = path.extension().string();
  if (!extension.empty()) extension = lines::lower_ascii(extension.substr(1));
  // A bare file name has no parent, so the parsers get no folder.
  const Folder folder = path.has_parent_path() ? Folder(path.parent_path()) : std::nullopt;

  std::expected<std::vector<LegacyRow>, std::string> rows;
  std::string_view format_label;
  if (extension == "txt") {
    rows = parse_altrun(decoded->text, folder);
    format_label = texts::label_altrun;
  } else if (extension == "ini") {
    rows = parse_almrun(decoded->text, folder);
    format_label = texts::label_almrun;
  } else {
    return std::unexpected(std::string(texts::unsupported_extension));
  }
  if (!rows) return std::unexpected(rows.error());
  return LegacyList{std::move(*rows), std::string(format_label), std::move(decoded->encoding_label)};
}

}  // namespace quorvel_runtime::legacy
