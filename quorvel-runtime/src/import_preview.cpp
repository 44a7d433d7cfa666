/*
 * Turns a file picked by the user into a preview: one row per command, each with an optional
 * error, next to the commands that already exist. build_preview opens the file, refuses the live
 * library and anything that is not a regular file within the size limit, then picks a reader by
 * extension. All readers end in prepare_rows, which trims, validates and looks for alias
 * conflicts. A file that cannot be read fails the whole preview, whereas a bad command only marks
 * its row. The checks and the reading work on open descriptors, so they concern the same file even
 * if the path is replaced meanwhile.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "import_sqlite_source.hpp"
#include "import_texts.hpp"
#include "io_error.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/unique_fd.hpp"
#include "quorvel_core/utf8.hpp"
#include "quorvel_runtime/import.hpp"
#include "quorvel_runtime/legacy.hpp"
#include "quorvel_runtime/recovery_files.hpp"

namespace quorvel_runtime::import {
namespace {

namespace fs = std::filesystem;
using quorvel_core::Command;
using quorvel_core::UniqueFd;

// The extension, ASCII letters lower-cased; none when absent or not UTF-8.
std::string extension_of(const fs::path& path) {
  // `backup.DB` gives `db`. A name such as `.json` has no extension by the rules of
  // std::filesystem, so it gives an empty string and is refused as unsupported.
  std::string extension = path.extension().string();
  if (extension.empty() || !quorvel_core::utf8::is_valid(extension)) return {};
  extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// The three empty values are error, note and warning, in the order read_legacy_file fills them.
// With no error set, prepare_rows validates each of these rows itself.
std::vector<ImportRow> plain_rows(std::vector<Command> commands) {
  std::vector<ImportRow> rows;
  rows.reserve(commands.size());
  for (auto& c : commands) rows.push_back(ImportRow{std::move(c), std::nullopt, std::nullopt, std::nullopt});
  return rows;
}

// Rows that the legacy reader could not turn into a proper command keep its error, note and
// warning, and prepare_rows leaves such an error in place.
PreviewResult read_legacy_file(const fs::path& path, int fd, bool for_review, std::vector<Command> existing) {
  auto bytes = read_bounded(fd, texts::label_legacy_file);
  if (!bytes) return std::unexpected(bytes.error());
  auto list = legacy::read_legacy(path, *bytes);
  if (!list) return std::unexpected(list.error());
  std::vector<ImportRow> rows;
  rows.reserve(list->rows.size());
  for (auto& row : list->rows) {
    rows.push_back(
        ImportRow{std::move(row.command), std::move(row.error), std::move(row.note), std::move(row.warning)});
  }
  return prepare_rows(path, for_review, std::move(rows), std::move(existing), std::move(list->format_label),
                      std::move(list->encoding_label));
}

PreviewResult read_json_file(const fs::path& path, int fd, bool for_review, std::vector<Command> existing) {
  auto bytes = read_bounded(fd, texts::label_import_file);
  if (!bytes) return std::unexpected(bytes.error());
  auto document = parse_json(*bytes);
  if (!document) return std::unexpected(document.error());
  auto preview = prepare(path, for_review, std::move(document->commands), std::move(existing));
  if (!preview) return preview;
  // prepare has set its general labels; they are replaced here because only this function knows
  // the version, so a version 2 file shows `Quorvel JSON v2`.
  preview->source_label = quorvel_core::fill(texts::label_json, std::to_string(document->version));
  preview->encoding_label = std::string(texts::label_utf8);
  return preview;
}

}  // namespace

std::vector<Command> ImportPreview::commands() const {
  std::vector<Command> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(row.command);
  return out;
}

// Reads from the descriptor's current position to the end. The size was already checked in
// build_preview, but the file may grow afterwards, so the bytes actually received are counted
// again.
std::expected<std::string, std::string> read_bounded(int fd, std::string_view label) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; that is no failure, so the read is
      // repeated.
      if (errno == EINTR) continue;
      return std::unexpected(io_error());
    }
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Tested after each append, so the string exceeds the limit by at most one buffer before the
    // file is refused. Exactly max_import_bytes is still accepted.
    if (bytes.size() > max_import_bytes) return std::unexpected(quorvel_core::fill(texts::grew_past_limit, label));
  }
}

PreviewResult prepare(const fs::path& path, bool for_review, std::vector<Command> commands,
                      std::vector<Command> existing) {
  return prepare_rows(path, for_review, plain_rows(std::move(commands)), std::move(existing),
                      std::string(texts::label_export), std::string(texts::label_utf8_or_sqlite));
}

// Never drops a row: one that cannot be imported stays in the list with its error, so the caller
// sees the complete file in its order.
ImportPreview prepare_rows(const fs::path& path, bool for_review, std::vector<ImportRow> rows,
                           std::vector<Command> existing, std::string source_label, std::string encoding_label) {
  // The preview hands on the existing commands in ascending id order, whatever order the caller
  // had them in.
  std::ranges::stable_sort(existing, {}, &Command::id);
  std::set<std::string> existing_aliases;
  for (const auto& c : existing) {
    for (auto alias : c.aliases()) existing_aliases.insert(quorvel_core::normalize(alias));
  }
  // Counts each normalized alias over the whole file before any row is judged. Two rows with alias
  // `calc` give a count of 2, so both are marked and not just the second. Rows that already have
  // an error are counted too.
  std::map<std::string, std::size_t> occurrences;
  for (const auto& row : rows) {
    for (auto alias : row.command.aliases()) ++occurrences[quorvel_core::normalize(alias)];
  }

  for (auto& row : rows) {
    Command& c = row.command;
    c.id = 0;
    c.revision = 0;
    auto trim = [](std::string& text) { text = std::string(quorvel_core::trim_white_space(text)); };
    trim(c.alias);
    trim(c.title);
    trim(c.target);
    for (auto& extra : c.extra_aliases) trim(extra);
    trim(c.category);
    // The row is trimmed and its ids are cleared even so, but the reader's error is kept, as it
    // names the earlier cause.
    if (row.error) continue;
    if (auto valid = c.validate(); !valid) {
      row.error = valid.error();
      continue;
    }
    std::vector<std::string> normalized;
    // Main and extra aliases are treated alike: a conflict on any one of them marks the whole
    // command.
    for (auto alias : c.aliases()) normalized.push_back(quorvel_core::normalize(alias));
    if (std::ranges::any_of(normalized, [&](const std::string& n) { return occurrences[n] > 1; })) {
      row.error = std::string(texts::alias_repeated_in_file);
    } else if (!for_review &&
               std::ranges::any_of(normalized, [&](const std::string& n) { return existing_aliases.contains(n); })) {
      row.error = std::string(texts::alias_exists);
    }
  }

  ImportPreview preview;
  preview.path = path;
  preview.rows = std::move(rows);
  preview.source_label = std::move(source_label);
  preview.encoding_label = std::move(encoding_label);
  // Must be taken before the next line moves `existing` away.
  preview.existing_count = existing.size();
  preview.existing = std::move(existing);
  preview.for_review = for_review;
  return preview;
}

PreviewResult build_preview(const fs::path& path, const fs::path& live_db, std::vector<Command> existing,
                            bool for_review) {
  const std::string extension = extension_of(path);
  // Non-blocking: a named pipe picked by mistake must not hang this thread; the status test below refuses it.
  UniqueFd first(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!first) return std::unexpected(io_error());
  // Comes before any branch on the extension, so the live library is also refused when it is
  // picked as text or JSON.
  auto live = recovery::file_identity(first.get(), live_db);
  if (!live) return std::unexpected(live.error());
  if (*live) return std::unexpected(std::string(texts::live_database));

  const bool sqlite = extension == "db" || extension == "sqlite";
  UniqueFd pinned;
  if (sqlite) {
    auto pin = pin_sqlite_source(path, first.get(), live_db);
    if (!pin) return std::unexpected(pin.error());
    pinned = std::move(*pin);
  }
  // Borrowed from one of the two owners above, both of which stay open until this function
  // returns.
  const int fd = sqlite ? pinned.get() : first.get();

  struct stat st {};
  // Asks the descriptor that will be read, not the path. A directory can be opened read-only
  // without error, so it is the S_ISREG test that refuses it.
  if (::fstat(fd, &st) != 0) return std::unexpected(io_error());
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > max_import_bytes) {
    return std::unexpected(std::string(texts::too_large_or_not_file));
  }

  if (sqlite) {
    auto commands = read_sqlite_source(path, fd);
    if (!commands) return std::unexpected(commands.error());
    return prepare_rows(path, for_review, plain_rows(std::move(*commands)), std::move(existing),
                        std::string(texts::label_sqlite), std::string(texts::label_sqlite_encoding));
  }
  if (extension == "txt" || extension == "ini") return read_legacy_file(path, fd, for_review, std::move(existing));
  if (extension == "json") return read_json_file(path, fd, for_review, std::move(existing));
  return std::unexpected(std::string(texts::unsupported_extension));
}

}  // namespace quorvel_runtime::import
