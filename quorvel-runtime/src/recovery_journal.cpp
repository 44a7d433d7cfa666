/*
 * Builds and parses the journal of a restore, and decides whether the paths it names may be acted
 * on. All file names of one restore hang on a single digit stamp: restore_names turns the stamp
 * into paths, and incident_paths goes the other way, taking the stamp from the staging name and
 * rebuilding the names to compare. write_journal puts a new stage in place through a partial file,
 * a rename and a directory sync. parse_journal checks only the shape of the text, so its result
 * has to pass incident_paths before the named files are touched.
 */
#include "quorvel_runtime/recovery_journal.hpp"

#include <sys/stat.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "quorvel_core/fill.hpp"
#include "quorvel_core/strict_json.hpp"
#include "quorvel_core/utf8.hpp"
#include "quorvel_runtime/recovery_check.hpp"
#include "recovery_texts.hpp"

namespace quorvel_runtime::recovery {
namespace {

constexpr std::string_view staging_prefix = "quorvel.recovery-";
constexpr std::string_view staging_suffix = ".db";
constexpr std::size_t max_stamp_digits = 39;
constexpr std::size_t journal_depth = 8;
constexpr std::string_view incident_prefix = "incident-";
constexpr std::string_view incident_unfinished_suffix = ".partial";

// Digits only, so a stamp cannot bring a slash or dots into a path built from it. The empty text
// and one of 40 digits are refused.
bool is_stamp(std::string_view text) {
  return !text.empty() && text.size() <= max_stamp_digits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Must spell the same name as staging_prefix and staging_suffix, since staging_stamp takes it
// apart with those: stamp 1700 gives quorvel.recovery-1700.db and comes back as 1700.
std::string staging_name(std::string_view stamp) { return quorvel_core::fill("quorvel.recovery-{}.db", stamp); }

// The stamp of a staging file name, or nothing when the name is not one a restore would choose.
std::optional<std::string> staging_stamp(const Path& staging) {
  const std::string name = staging.filename().string();
  if (!quorvel_core::utf8::is_valid(name)) return std::nullopt;
  if (!name.starts_with(staging_prefix) || !name.ends_with(staging_suffix)) return std::nullopt;
  // Guards the unsigned subtraction that follows. A name with nothing between the two fixed parts
  // passes here and gives an empty stamp, which is_stamp refuses.
  if (name.size() < staging_prefix.size() + staging_suffix.size()) return std::nullopt;
  const std::string stamp =
      name.substr(staging_prefix.size(), name.size() - staging_prefix.size() - staging_suffix.size());
  if (!is_stamp(stamp)) return std::nullopt;
  return stamp;
}

// Tests the type before calling get, which throws on a mismatch, so a missing or mistyped key
// comes back as an error text that names it.
Result<std::string> member_text(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::unexpected(quorvel_core::fill("missing key \"{}\"", key));
  if (!found->is_string()) return std::unexpected(quorvel_core::fill("key \"{}\" is not a string", key));
  return found->get<std::string>();
}

bool escaped_as_unicode(char32_t c) {
  // The plain space is itself a U_SPACE_SEPARATOR, so it is let through before the category test;
  // a no-break space, U+00A0, is escaped because it would look the same.
  if (c == U' ') return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return true;
    default: return false;
  }
}

}  // namespace

RestoreNames restore_names(const Path& data_dir, std::string_view stamp) {
  const Path recovery = data_dir / "recovery";
  // Staging and displaced files lie in data_dir itself, beside the live file, so that they can be
  // swapped by rename; the incident folder and its partial form share a parent for the same
  // reason.
  return {recovery / quorvel_core::fill("incident-{}", stamp),
          recovery / quorvel_core::fill("incident-{}.partial", stamp), data_dir / staging_name(stamp),
          data_dir / quorvel_core::fill("quorvel.displaced-{}.db", stamp)};
}

bool is_unfinished_incident_name(std::string_view name) {
  if (!name.starts_with(incident_prefix) || !name.ends_with(incident_unfinished_suffix)) return false;
  // The prefix is cut off before the length is compared, so prefix and suffix cannot claim the
  // same characters. For incident-1700.partial the stamp 1700 remains.
  name.remove_prefix(incident_prefix.size());
  if (name.size() < incident_unfinished_suffix.size()) return false;
  name.remove_suffix(incident_unfinished_suffix.size());
  return is_stamp(name);
}

// Gives a folder one spelling, on which the comparisons in incident_paths depend: /a/b/../c/
// becomes /a/c/ and then, having no file name, /a/c. The root keeps its slash because it has no
// relative part. Symlinks are not resolved.
Path normal_folder(const Path& data_dir) {
  std::error_code ec;
  Path absolute = std::filesystem::absolute(data_dir, ec);
  if (ec) absolute = data_dir;
  Path normal = absolute.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

Result<std::string> journal_text(const Journal& journal) {
  nlohmann::ordered_json value;
  value["stage"] = journal.stage;
  value["incident_dir"] = journal.incident_dir.string();
  value["staging"] = journal.staging.string();
  value["displaced"] = journal.displaced.string();
  value["expected_count"] = journal.expected_count;
  value["expected_sha256"] = journal.expected_sha256;
  // dump throws on a string that is not valid UTF-8, which a path may be. write_journal asks for
  // the text before it writes, so the old journal still stands then.
  try {
    return value.dump(2);
  } catch (const nlohmann::json::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

Result<void> write_journal(const Path& data_dir, const Journal& journal) {
  const Path target = data_dir / journal_file;
  const Path partial = Path(target.native() + ".partial");
  if (auto removed = remove_file_if_present(partial); !removed) return removed;
  auto text = journal_text(journal);
  if (!text) return std::unexpected(text.error());
  if (auto written = write_new_file(partial, *text); !written) return written;
  // The rename replaces the old journal in one step, so a reader finds the previous stage or the
  // new one, not half a text.
  if (::rename(partial.c_str(), target.c_str()) != 0) {
    return std::unexpected(quorvel_core::fill(texts::journal_rename_failed, std::strerror(errno)));
  }
  // The rename is durable only once the directory is synced. An error here can therefore come back
  // although the new stage is already visible.
  return sync_dir(data_dir);
}

Result<Journal> parse_journal(std::string_view bytes) {
  auto parsed = quorvel_core::parse_json_strict(bytes, journal_depth);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return std::unexpected(std::string("the journal is not a JSON object"));
  Journal journal;
  auto stage_text = member_text(*parsed, "stage");
  if (!stage_text) return std::unexpected(stage_text.error());
  journal.stage = *stage_text;
  for (auto [key, field] : {std::pair{"incident_dir", &journal.incident_dir}, std::pair{"staging", &journal.staging},
                            std::pair{"displaced", &journal.displaced}}) {
    auto text = member_text(*parsed, key);
    if (!text) return std::unexpected(text.error());
    *field = Path(*text);
  }
  auto count = parsed->find("expected_count");
  if (count == parsed->end()) return std::unexpected(std::string("missing key \"expected_count\""));
  // get would convert a negative or fractional number without complaint, so -1 and 2.0 are refused
  // here, while 0 passes.
  if (!count->is_number_unsigned()) {
    return std::unexpected(std::string("key \"expected_count\" is not an unsigned integer"));
  }
  journal.expected_count = count->get<std::uint64_t>();
  auto sha = member_text(*parsed, "expected_sha256");
  if (!sha) return std::unexpected(sha.error());
  journal.expected_sha256 = *sha;
  return journal;
}

// Paths are compared by spelling, not by file identity, so data_dir has to be spelt as it was when
// the journal was written.
Result<void> incident_paths(const Path& data_dir, const Journal& journal) {
  const auto foreign = [] { return std::unexpected(std::string(texts::foreign_journal_paths)); };
  const auto stamp = staging_stamp(journal.staging);
  if (!stamp) return foreign();
  const RestoreNames names = restore_names(data_dir, *stamp);
  if (journal.staging != names.staging || journal.displaced != names.displaced ||
      journal.incident_dir != names.incident_dir) {
    return foreign();
  }
  // lstat looks at the entry itself, so a symlink under a matching name is refused instead of
  // followed out of the folder. Missing entries are accepted, because which of these files exist
  // depends on how far the restore came.
  for (const Path& path : {data_dir / "recovery", journal.incident_dir, journal.staging, journal.displaced}) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return std::unexpected(quorvel_core::fill(texts::journal_path_status_failed, std::strerror(errno)));
    }
    if (S_ISLNK(st.st_mode)) return foreign();
  }
  for (std::string_view name : {"quorvel.db-wal", "quorvel.db-shm", "quorvel.db-journal"}) {
    // Only a failed check stops here; whether the copy is present is not looked at, since a
    // library need not have had such a file.
    if (auto present = preserved_file_present(journal.incident_dir / name); !present) {
      return std::unexpected(present.error());
    }
  }
  return {};
}

std::string quoted_stage(std::string_view stage) {
  std::string out = "\"";
  quorvel_core::utf8::for_each(stage, [&](char32_t c, std::size_t pos, std::size_t length) {
    switch (c) {
      case U'"': out += "\\\""; return;
      case U'\\': out += "\\\\"; return;
      case U'\t': out += "\\t"; return;
      case U'\r': out += "\\r"; return;
      case U'\n': out += "\\n"; return;
      case U'\0': out += "\\0"; return;
      default: break;
    }
    if (escaped_as_unicode(c)) {
      // The largest code point, 10ffff, needs ten characters and the closing zero, so 16 bytes are
      // enough.
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
      out += buffer;
    } else {
      // Copies the original bytes by position and length, so printable characters need no encoding
      // again.
      out.append(stage.substr(pos, length));
    }
  });
  out += "\"";
  return out;
}

}  // namespace quorvel_runtime::recovery
