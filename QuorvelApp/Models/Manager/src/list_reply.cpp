/*
 * Reads the reply to a list request straight into rows, ids and categories, without building a
 * document tree. The helpers separate two kinds of trouble: a member of an unexpected type is
 * skipped and gets a default, while malformed JSON returns false and fails the whole reply. Each
 * helper must consume exactly one value, because the scanner expects a comma or closing bracket
 * next. Members may come in any order, so decisions that depend on several of them wait until the
 * object has been read.
 */
#include "quorvel_app/manager/list_reply.hpp"

#include "json_scan.hpp"

namespace quorvel_app::manager {

namespace {

using json_scan::Scanner;

// A text member, or "" when the value is of another type.
bool textOr(Scanner& scan, std::string& out) {
  if (scan.peek() == '"') return scan.readString(&out);
  out.clear();
  return scan.skipValue();
}

// A number member; `found` is false when the value is of another type.
bool numberOr(Scanner& scan, std::int64_t& out, bool& found) {
  // The first character settles the type, since a JSON number starts with a minus or a digit.
  const char c = scan.peek();
  found = c == '-' || (c >= '0' && c <= '9');
  out = 0;
  if (!found) return scan.skipValue();
  const auto number = scan.readNumber();
  if (number) out = *number;
  // A number outside the 64-bit range fails here and with it the whole reply, unlike a value of
  // another type.
  return number.has_value();
}

// The second element of a list of texts with at least two elements, else "".
bool secondText(Scanner& scan, std::string& out) {
  out.clear();
  if (scan.peek() != '[') return scan.skipValue();
  std::size_t count = 0;
  bool allTexts = true;
  std::string element;
  // Reads on after the second text, because the rest must be consumed and a later element of
  // another type voids the result. ["-lc", "ls"] gives "ls", but ["-lc", "ls", 3] gives "".
  const bool read = scan.array([&] {
    if (scan.peek() != '"') {
      allTexts = false;
      return scan.skipValue();
    }
    if (!scan.readString(&element)) return false;
    if (++count == 2) out = element;
    return true;
  });
  if (!allTexts || count < 2) out.clear();
  return read;
}

// One element of the list; `row` is set only for an object with a numeric "id".
bool readRow(Scanner& scan, std::optional<ManagedCommand>& row) {
  row.reset();
  if (scan.peek() != '{') return scan.skipValue();
  ManagedCommand command;
  bool hasId = false;
  bool hasRevision = false;
  // Both candidates for the row's target are kept until the end, as command_type may come after
  // target and args.
  std::string target;
  std::string script;
  const bool read = scan.object([&](const std::string& key) {
    if (key == "id") return numberOr(scan, command.id, hasId);
    if (key == "revision") return numberOr(scan, command.revision, hasRevision);
    if (key == "alias") return textOr(scan, command.alias);
    if (key == "title") return textOr(scan, command.title);
    if (key == "command_type") return textOr(scan, command.commandType);
    if (key == "target") return textOr(scan, target);
    if (key == "category") return textOr(scan, command.category);
    if (key == "args") return secondText(scan, script);
    if (key == "enabled") {
      // Only true and false are read as a switch; a value of another type counts as enabled.
      if (scan.peek() == 't' || scan.peek() == 'f') {
        const auto on = scan.readBool();
        command.enabled = on.value_or(true);
        return on.has_value();
      }
      command.enabled = true;
      return scan.skipValue();
    }
    return scan.skipValue();
  });
  if (!read) return false;
  // A row without a usable id is dropped, yet the scan goes on and the other rows are kept.
  if (!hasId) return true;
  const bool scripted = command.commandType == "terminal" || command.commandType == "shortcut";
  // Terminal and shortcut rows show the script or shortcut name from args instead of the stored
  // target.
  command.target = scripted ? std::move(script) : std::move(target);
  row = std::move(command);
  return true;
}

// The numbers of a list; elements of another type are left out.
bool readIds(Scanner& scan, std::vector<std::int64_t>& ids) {
  ids.clear();
  if (scan.peek() != '[') return scan.skipValue();
  return scan.array([&] {
    std::int64_t id = 0;
    bool found = false;
    if (!numberOr(scan, id, found)) return false;
    if (found) ids.push_back(id);
    return true;
  });
}

// The texts of a list; elements of another type are left out.
bool readTexts(Scanner& scan, std::vector<std::string>& texts) {
  texts.clear();
  if (scan.peek() != '[') return scan.skipValue();
  return scan.array([&] {
    if (scan.peek() != '"') return scan.skipValue();
    // Decodes directly into the new element, which saves a copy; after a failure the half-filled
    // list goes unused, since the whole reply is refused.
    texts.emplace_back();
    return scan.readString(&texts.back());
  });
}

// Records in hasIds that the member was present, even if its value was not a list, so that an
// empty id list is not mistaken for an absent one.
bool readData(Scanner& scan, ListReply& out, bool& hasIds) {
  if (scan.peek() != '{') return scan.skipValue();
  return scan.object([&](const std::string& key) {
    if (key == "ids") {
      hasIds = true;
      return readIds(scan, out.ids);
    }
    if (key == "categories") {
      // Set before reading, so a present member of another type gives an empty list and an absent
      // one stays nullopt.
      out.categories.emplace();
      return readTexts(scan, *out.categories);
    }
    if (key != "commands") return scan.skipValue();
    out.rows.clear();
    if (scan.peek() != '[') return scan.skipValue();
    return scan.array([&] {
      std::optional<ManagedCommand> row;
      if (!readRow(scan, row)) return false;
      if (row) out.rows.push_back(std::move(*row));
      return true;
    });
  });
}

}  // namespace

std::optional<ListReply> readListReply(std::string_view reply) {
  Scanner scan(reply);
  if (scan.peek() != '{') return std::nullopt;
  bool ok = false;
  bool hasData = false;
  bool hasIds = false;
  ListReply out;
  const bool read = scan.object([&](const std::string& key) {
    if (key == "ok") {
      // Looks at the first letter only; skipValue then checks that the word is really "true".
      ok = scan.peek() == 't';
      return scan.skipValue();
    }
    if (key != "data") return scan.skipValue();
    hasData = true;
    // A repeated "data" member starts afresh, so the last one wins and nothing from the earlier
    // one is mixed in.
    out = {};
    hasIds = false;
    return readData(scan, out, hasIds);
  });
  // Checked after the scan because "ok" may follow "data"; text left after the closing bracket
  // also refuses the reply.
  if (!read || !scan.atEnd() || !ok || !hasData) return std::nullopt;
  // Without an "ids" member the ids come from the rows, in row order.
  if (!hasIds) {
    out.ids.reserve(out.rows.size());
    for (const auto& row : out.rows) out.ids.push_back(row.id);
  }
  return out;
}

std::optional<std::vector<ManagedCommand>> rowsFromListReply(std::string_view reply) {
  auto read = readListReply(reply);
  if (!read) return std::nullopt;
  return std::move(read->rows);
}

}  // namespace quorvel_app::manager
