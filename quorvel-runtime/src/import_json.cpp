// The own JSON export as the importer accepts it: exactly the document's keys and, per command, exactly the
// command's keys, with strict types. Versions 1 (no extra aliases, no category) and 2.

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <limits>
#include <set>

#include "import_texts.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/strict_json.hpp"
#include "quorvel_runtime/import.hpp"

namespace quorvel_runtime::import {
namespace {

using nlohmann::json;
using quorvel_core::Command;
using ReaderResult = std::expected<void, std::string>;

// Compared exactly in parse_json, but only after every command has been read, so a foreign format
// name is reported only for a document that is otherwise well formed.
constexpr std::string_view export_format = "quorvel-command-export";
// parse_json also requires each of these keys, so an accepted document has exactly these three and
// nothing else.
constexpr std::array<std::string_view, 3> document_keys = {"format", "version", "commands"};
// The keys a command may carry in either version. read_command lets extra_aliases, category, args,
// working_dir and env be absent and requires the others; which of the first two a version needs is
// settled later, in parse_json.
constexpr std::array<std::string_view, 12> command_keys = {"id",          "alias",  "extra_aliases", "category",
                                                           "title",       "target", "kind",          "args",
                                                           "working_dir", "env",    "enabled",       "revision"};

std::unexpected<std::string> reader_error(std::string text) { return std::unexpected(std::move(text)); }

// Matches names byte for byte, so `Alias` is refused as unknown although `alias` is listed.
// Callers check that the value is an object first.
template <std::size_t N>
ReaderResult only_known_keys(const json& object, const std::array<std::string_view, N>& known, std::string_view what) {
  for (const auto& [key, value] : object.items()) {
    bool listed = false;
    for (std::string_view k : known) listed = listed || k == key;
    if (!listed) return reader_error("unknown field `" + key + "` in " + std::string(what));
  }
  return {};
}

// Gives one of three results: an error for a missing required key, nullptr for a missing optional
// one, or a pointer into `object`, which is valid only while that JSON value lives unchanged. A
// key holding null counts as present, so `"args": null` reaches the type check and is refused
// instead of being taken as absent.
std::expected<const json*, std::string> field(const json& object, std::string_view key, bool required) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) return reader_error("missing field `" + std::string(key) + "`");
    return nullptr;
  }
  return &*it;
}

std::expected<std::string, std::string> as_string(const json& value, std::string_view key) {
  if (!value.is_string()) return reader_error("invalid type for `" + std::string(key) + "`, expected a string");
  return value.get<std::string>();
}

// Accepts integers only; 1.0 is stored as a float and refused. 9223372036854775807 passes the
// first test, while 9223372036854775808 fails both and ends in the error.
std::expected<std::int64_t, std::string> as_i64(const json& value, std::string_view key) {
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  // is_number_integer is true for unsigned values as well, so they are excluded here; otherwise a
  // number too large for the first test would be converted regardless. What remains are the
  // integers stored as signed, such as -5.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  return reader_error("invalid value for `" + std::string(key) + "`, expected i64");
}

// One element that is not a string refuses the whole list, and the error names the key, not the
// position. An empty array gives an empty vector.
std::expected<std::vector<std::string>, std::string> as_strings(const json& value, std::string_view key) {
  if (!value.is_array()) return reader_error("invalid type for `" + std::string(key) + "`, expected a sequence");
  std::vector<std::string> out;
  for (const auto& item : value) {
    auto text = as_string(item, key);
    if (!text) return std::unexpected(text.error());
    out.push_back(std::move(*text));
  }
  return out;
}

// The root locale keeps the result independent of the user's language; under Turkish rules `i`
// would become a dotted capital and no longer match `I`.
std::string unicode_upper(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

// Two names equal after Unicode upper-casing are one variable on Windows, where these lists come from.
std::expected<std::map<std::string, std::string>, std::string> unique_environment(const json& value) {
  if (!value.is_object()) return reader_error("invalid type for `env`, expected unique environment variable names");
  std::map<std::string, std::string> env;
  std::set<std::string> upper_names;
  for (const auto& [name, item] : value.items()) {
    if (!item.is_string()) return reader_error("invalid type for `env`, expected unique environment variable names");
    // `Path` and `PATH` both become `PATH`, so the second insert fails and the import is refused.
    // Only this comparison uses the upper-cased form; the map keeps each name as written.
    if (!upper_names.insert(unicode_upper(name)).second) {
      return reader_error(std::string(texts::duplicate_environment_name));
    }
    env[name] = item.get<std::string>();
  }
  return env;
}

// An absent key and an empty value leave the same Command, so the two flags record presence
// separately for the version rules in parse_json.
struct WireCommand {
  Command command;
  bool has_extra_aliases = false;
  bool has_category = false;
};

// Checks one command's shape: unknown keys first, then the fields in the order below, stopping at
// the first error. Texts are taken untrimmed and their content is not judged here.
std::expected<WireCommand, std::string> read_command(const json& object) {
  if (!object.is_object()) return reader_error("invalid type for a command, expected a map");
  if (auto known = only_known_keys(object, command_keys, "a command"); !known) return std::unexpected(known.error());
  WireCommand wire;
  Command& c = wire.command;

// Evaluates `expr` once, then either returns its error from read_command or moves its value into
// `target`. The do/while makes it a single statement, which the unbraced `if (v) QV_TRY(...)`
// lines below rely on.
#define QV_TRY(target, expr)                               \
  do {                                                     \
    auto result_ = (expr);                                 \
    if (!result_) return std::unexpected(result_.error()); \
    target = std::move(*result_);                          \
  } while (false)

  // Reused for every field; after an optional lookup it is nullptr when the key is absent, so it
  // must be tested before being dereferenced.
  const json* v = nullptr;
  QV_TRY(v, field(object, "id", true));
  QV_TRY(c.id, as_i64(*v, "id"));
  QV_TRY(v, field(object, "alias", true));
  QV_TRY(c.alias, as_string(*v, "alias"));
  QV_TRY(v, field(object, "extra_aliases", false));
  if (v) {
    QV_TRY(c.extra_aliases, as_strings(*v, "extra_aliases"));
    // Set for an empty array too, because it is the key's presence that counts.
    wire.has_extra_aliases = true;
  }
  QV_TRY(v, field(object, "category", false));
  if (v) {
    QV_TRY(c.category, as_string(*v, "category"));
    wire.has_category = true;
  }
  QV_TRY(v, field(object, "title", true));
  QV_TRY(c.title, as_string(*v, "title"));
  QV_TRY(v, field(object, "target", true));
  QV_TRY(c.target, as_string(*v, "target"));
  QV_TRY(v, field(object, "kind", true));
  std::string kind;
  QV_TRY(kind, as_string(*v, "kind"));
  if (kind == "open") {
    c.kind = quorvel_core::ActionKind::open;
  } else if (kind == "program") {
    c.kind = quorvel_core::ActionKind::program;
  } else {
    return reader_error("unknown variant `" + kind + "`, expected `open` or `program`");
  }
  QV_TRY(v, field(object, "args", false));
  // Absent args, working_dir and env simply leave the Command's defaults; no flag is needed, as
  // neither version's rule asks about them.
  if (v) QV_TRY(c.args, as_strings(*v, "args"));
  QV_TRY(v, field(object, "working_dir", false));
  if (v) QV_TRY(c.working_dir, as_string(*v, "working_dir"));
  QV_TRY(v, field(object, "env", false));
  if (v) QV_TRY(c.env, unique_environment(*v));
  QV_TRY(v, field(object, "enabled", true));
  if (!v->is_boolean()) return reader_error("invalid type for `enabled`, expected a boolean");
  c.enabled = v->get<bool>();
  QV_TRY(v, field(object, "revision", true));
  QV_TRY(c.revision, as_i64(*v, "revision"));
#undef QV_TRY
  return wire;
}

std::string trimmed(std::string_view text) { return std::string(quorvel_core::trim_white_space(text)); }

}  // namespace

// Failures come in two forms: `refuse` wraps the technical reason for malformed input in
// json_unreadable, while a wrong version, too many commands or fields of the other version return
// their own sentence unwrapped.
std::expected<JsonImport, std::string> parse_json(std::string_view bytes) {
  // The three bytes are the UTF-8 byte order mark that some editors put in front; the strict
  // parser gets only the text after it.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  auto refuse = [](std::string reason) { return std::unexpected(quorvel_core::fill(texts::json_unreadable, reason)); };

  auto document = quorvel_core::parse_json_strict(bytes);
  if (!document) return refuse(document.error());
  if (!document->is_object()) return refuse("invalid type for the document, expected a map");
  if (auto known = only_known_keys(*document, document_keys, "the document"); !known) return refuse(known.error());
  auto format = field(*document, "format", true);
  if (!format) return refuse(format.error());
  auto version = field(*document, "version", true);
  if (!version) return refuse(version.error());
  auto commands = field(*document, "commands", true);
  if (!commands) return refuse(commands.error());
  if (!(*format)->is_string()) return refuse("invalid type for `format`, expected a string");
  // Only the range is tested here: -1 and 4294967296 are refused as invalid, while 3 passes and is
  // turned down below as an unsupported version.
  if (!(*version)->is_number_unsigned() ||
      (*version)->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return refuse("invalid value for `version`, expected u32");
  }
  if (!(*commands)->is_array()) return refuse("invalid type for `commands`, expected a sequence");
  std::vector<WireCommand> wires;
  wires.reserve((*commands)->size());
  // Every command is read before format and version are judged, so a version 3 file with a
  // malformed command is reported as unreadable, not as unsupported.
  for (const auto& item : **commands) {
    auto wire = read_command(item);
    if (!wire) return refuse(wire.error());
    wires.push_back(std::move(*wire));
  }

  const auto number = static_cast<std::uint32_t>((*version)->get<std::uint64_t>());
  if ((*format)->get<std::string>() != export_format || (number != 1 && number != 2)) {
    return std::unexpected(std::string(texts::wrong_format_or_version));
  }
  if (wires.size() > max_import_commands) return std::unexpected(std::string(texts::too_many_commands));

  JsonImport result{{}, number};
  result.commands.reserve(wires.size());
  for (auto& wire : wires) {
    // An empty `extra_aliases` or `category` is enough to refuse a version 1 file, since the flags
    // record the key and not its content.
    if (number == 1 && (wire.has_extra_aliases || wire.has_category)) {
      return std::unexpected(std::string(texts::v1_with_v2_fields));
    }
    // Version 2 needs both keys in every command; `[]` and `""` satisfy it. One command that
    // breaks the rule refuses the whole document.
    if (number == 2 && !(wire.has_extra_aliases && wire.has_category)) {
      return std::unexpected(std::string(texts::v2_missing_fields));
    }
    Command& c = wire.command;
    c.alias = trimmed(c.alias);
    for (auto& extra : c.extra_aliases) extra = trimmed(extra);
    c.category = trimmed(c.category);
    c.title = trimmed(c.title);
    c.target = trimmed(c.target);
    // Numbers from the exporting library mean nothing in this one. They had to be valid integers
    // to get here, yet only zeros are passed on.
    c.id = 0;
    c.revision = 0;
    result.commands.push_back(std::move(c));
  }
  return result;
}

}  // namespace quorvel_runtime::import
