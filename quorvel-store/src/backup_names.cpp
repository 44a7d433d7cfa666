/*
 * Builds the names of backup copies and reads them back, working on text alone without touching
 * the disk. A name is layered: prefix, stamp and ".db" at the core, then perhaps ".partial", then
 * perhaps a SQLite sidecar suffix; a discarded copy instead wraps the core in a leading dot and
 * ".discarded". `read_copy_name` peels these layers from the outside in and leaves the core to
 * `copy_kind`. Builders and reader share the same constants, so changing one also stops names
 * already on disk from being recognised.
 */
#include "quorvel_store/backup_names.hpp"

#include <algorithm>
#include <array>

namespace quorvel_store {
namespace {

constexpr std::string_view copy_extension = ".db";
// Placed after ".db", so an unfinished copy no longer ends in the extension and
// `offered_for_recovery` passes over it.
constexpr std::string_view unfinished_suffix = ".partial";
constexpr std::string_view discarded_prefix = ".";
constexpr std::string_view discarded_suffix = ".discarded";
// None of these is an ending of another, so the order in which they are tried does not matter.
constexpr std::array<std::string_view, 3> sidecar_suffixes = {"-journal", "-wal", "-shm"};

struct StampedPrefix {
  CopyKind kind;
  std::string_view prefix;
};
// Kinds whose name is a prefix and one decimal stamp. No prefix here begins with another, which
// lets `copy_kind` decide on the first match.
constexpr std::array<StampedPrefix, 3> stamped_prefixes = {{{CopyKind::rolling, "commands-"},
                                                            {CopyKind::before_batch, "before-batch-"},
                                                            {CopyKind::before_review, "before-review-"}}};
constexpr std::string_view upgrade_prefix = "schema-v";
constexpr std::string_view mac_prefix = "mac-";
// The UTC stamp of the engine log: YYYYMMDD-HHMMSS.
constexpr std::size_t mac_date_digits = 8;
constexpr std::size_t mac_time_digits = 6;

// Empty text is refused. The digits are never converted to a number, so a stamp of any length
// passes without overflow.
bool is_decimal(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the shape, not the calendar: "20240131-093000" is 8 + 1 + 6 = 15 characters with the dash
// at index 8. The length is compared first, which keeps the index and both `substr` calls in
// range.
bool is_mac_stamp(std::string_view text) {
  return text.size() == mac_date_digits + 1 + mac_time_digits && text[mac_date_digits] == '-' &&
         is_decimal(text.substr(0, mac_date_digits)) && is_decimal(text.substr(mac_date_digits + 1));
}

// The kind of a copy's own name (no suffix beyond ".db").
std::optional<CopyKind> copy_kind(std::string_view name) {
  if (!name.ends_with(copy_extension)) return std::nullopt;
  name.remove_suffix(copy_extension.size());
  for (const StampedPrefix& stamped : stamped_prefixes) {
    if (name.starts_with(stamped.prefix)) {
      if (is_decimal(name.substr(stamped.prefix.size()))) return stamped.kind;
      return std::nullopt;
    }
  }
  if (name.starts_with(upgrade_prefix)) {
    name.remove_prefix(upgrade_prefix.size());
    // The first dash splits version from stamp: "schema-v3-1700.db" gives "3" and "1700". A
    // further dash stays in the second part and fails the decimal test, and a leading dash leaves
    // the version empty, which fails too.
    const std::size_t dash = name.find('-');
    if (dash != std::string_view::npos && is_decimal(name.substr(0, dash)) && is_decimal(name.substr(dash + 1))) {
      return CopyKind::schema_upgrade;
    }
    return std::nullopt;
  }
  if (name.starts_with(mac_prefix) && is_mac_stamp(name.substr(mac_prefix.size()))) return CopyKind::mac;
  return std::nullopt;
}

std::string_view prefix_of(CopyKind kind) {
  for (const StampedPrefix& stamped : stamped_prefixes) {
    if (stamped.kind == kind) return stamped.prefix;
  }
  // Reached for kinds outside the table, so `library_copy_name` is meaningful only for the three
  // listed there; upgrade and mac copies have builders of their own.
  return stamped_prefixes.front().prefix;
}

}  // namespace

std::string library_copy_name(CopyKind kind, std::uint64_t stamp_nanos) {
  return std::string(prefix_of(kind)) + std::to_string(stamp_nanos) + std::string(copy_extension);
}

std::string upgrade_copy_name(std::int64_t old_version, std::uint64_t stamp_nanos) {
  return std::string(upgrade_prefix) + std::to_string(old_version) + "-" + std::to_string(stamp_nanos) +
         std::string(copy_extension);
}

// The stamp is not checked here; one that `is_mac_stamp` rejects yields a name `read_copy_name`
// does not recognise.
std::string mac_copy_name(std::string_view utc_stamp) {
  return std::string(mac_prefix) + std::string(utc_stamp) + std::string(copy_extension);
}

// `+=` appends to the file name without a separator: "commands-12.db" becomes
// "commands-12.db.partial" in the same folder, so publishing it is a rename within one directory.
std::filesystem::path unfinished_copy_path(const std::filesystem::path& copy) {
  std::filesystem::path partial = copy;
  partial += unfinished_suffix;
  return partial;
}

std::filesystem::path discarded_copy_path(const std::filesystem::path& copy) {
  return copy.parent_path() /
         (std::string(discarded_prefix) + copy.filename().string() + std::string(discarded_suffix));
}

std::optional<CopyName> read_copy_name(std::string_view file_name) {
  CopyName read;
  // The length test matters for the bare name ".discarded": its one dot satisfies both the prefix
  // and the suffix, and the subtraction below would wrap around.
  if (file_name.starts_with(discarded_prefix) && file_name.ends_with(discarded_suffix) &&
      file_name.size() > discarded_prefix.size() + discarded_suffix.size()) {
    auto kind = copy_kind(file_name.substr(discarded_prefix.size(),
                                           file_name.size() - discarded_prefix.size() - discarded_suffix.size()));
    if (!kind) return std::nullopt;
    read.kind = *kind;
    read.discarded = true;
    return read;
  }
  // The sidecar suffix comes off before ".partial" because SQLite appends it to the whole database
  // name: "commands-12.db.partial-wal" reads as sidecar "-wal", unfinished, kind rolling.
  for (std::string_view suffix : sidecar_suffixes) {
    if (file_name.ends_with(suffix)) {
      read.sidecar = file_name.substr(file_name.size() - suffix.size());
      file_name.remove_suffix(suffix.size());
      break;
    }
  }
  if (file_name.ends_with(unfinished_suffix)) {
    read.unfinished = true;
    file_name.remove_suffix(unfinished_suffix.size());
  }
  auto kind = copy_kind(file_name);
  if (!kind) return std::nullopt;
  read.kind = *kind;
  return read;
}

bool is_finished_copy(std::string_view file_name, CopyKind kind) {
  auto read = read_copy_name(file_name);
  return read && read->kind == kind && !read->unfinished && !read->discarded && read->sidecar.empty();
}

// Looser than `copy_kind`: a hand-named "old.db" is offered as well. The extension test alone
// drops unfinished and discarded copies and sidecars.
bool offered_for_recovery(std::string_view file_name) {
  return file_name.ends_with(copy_extension) && !file_name.starts_with(mac_prefix);
}

}  // namespace quorvel_store
