#pragma once
// The import preview: a file the user picked, read without changing anything into checked rows — one per command
// found, each validated and checked for alias clashes — plus labels that say what was read and how it was decoded.
// Sources: the own JSON export, own SQLite backups and exports, ALTRun and ALMRun lists; the extension alone
// chooses the reader.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_core/command.hpp"

namespace quorvel_runtime::import {

inline constexpr std::uint64_t max_import_bytes = 67108864;  // 64 MiB, exactly this much is accepted
inline constexpr std::size_t max_import_commands = 50000;

struct ImportRow {
  quorvel_core::Command command;           // id and revision always 0
  std::optional<std::string> error;        // the row is blocked
  std::optional<std::string> source_note;  // where a legacy entry came from
  std::optional<std::string> warning;      // an automatic adjustment of a legacy entry
};

struct ImportPreview {
  std::filesystem::path path;
  std::vector<ImportRow> rows;  // in source order
  std::string source_label;
  std::string encoding_label;
  std::vector<quorvel_core::Command> existing;  // the library at the time of the request, by id
  std::size_t existing_count = 0;
  bool for_review = false;  // clashes with the library are left to the review

  // The command of every row, blocked ones included, in row order.
  std::vector<quorvel_core::Command> commands() const;
};

using PreviewResult = std::expected<ImportPreview, std::string>;

// The body of the thread "quorvel-import-preview": reads `path` (never the live library `live_db`) and checks its
// rows against `existing`. The error is a finished sentence or an operating-system error text.
PreviewResult build_preview(const std::filesystem::path& path, const std::filesystem::path& live_db,
                            std::vector<quorvel_core::Command> existing, bool for_review);

struct JsonImport {
  std::vector<quorvel_core::Command> commands;
  std::uint32_t version = 0;
};
// The own JSON export, versions 1 and 2.
std::expected<JsonImport, std::string> parse_json(std::string_view bytes);

// Reads an open file to its end, refusing more than 64 MiB ("{label}超过 64 MiB").
std::expected<std::string, std::string> read_bounded(int fd, std::string_view label);

PreviewResult prepare(const std::filesystem::path& path, bool for_review, std::vector<quorvel_core::Command> commands,
                      std::vector<quorvel_core::Command> existing);
ImportPreview prepare_rows(const std::filesystem::path& path, bool for_review, std::vector<ImportRow> rows,
                           std::vector<quorvel_core::Command> existing, std::string source_label,
                           std::string encoding_label);

}  // namespace quorvel_runtime::import
