/*
 * Turns the engine's JSON replies into the rows and the account entry the manager shows, and finds
 * the stored row that belongs to a draft. List reading is lenient: a field of the wrong type falls
 * back to a default, and an element without a numeric id is dropped while the rest of the list is
 * kept. The account state goes through json_rules instead, which asks for an entry object with a
 * text.
 */
#include "quorvel_app/manager/managed_command.hpp"

#include "quorvel_app/manager/command_draft.hpp"
#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app::manager {

namespace {

using nlohmann::json;

std::string textOr(const json& row, const char* key) {
  auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::int64_t> numberAt(const json& row, const char* key) {
  auto found = row.find(key);
  if (found == row.end() || !found->is_number()) return std::nullopt;
  // A fractional number is cut toward zero, so 7.9 is read as 7.
  if (found->is_number_float()) return static_cast<std::int64_t>(found->get<double>());
  return found->get<std::int64_t>();
}

// The second argument, when "args" is a list of texts with at least two elements.
std::string secondArg(const json& row) {
  auto args = row.find("args");
  if (args == row.end() || !args->is_array() || args->size() < 2) return {};
  // One element that is not text discards the whole list, so ["a", "b", 3] gives an empty result
  // although its second element is readable.
  for (const auto& element : *args)
    if (!element.is_string()) return {};
  return (*args)[1].get<std::string>();
}

}  // namespace

std::optional<ManagedCommand> ManagedCommand::fromRow(const json& row) {
  if (!row.is_object()) return std::nullopt;
  auto id = numberAt(row, "id");
  if (!id) return std::nullopt;
  ManagedCommand command;
  command.id = *id;
  command.revision = numberAt(row, "revision").value_or(0);
  command.alias = textOr(row, "alias");
  command.title = textOr(row, "title");
  command.commandType = textOr(row, "command_type");
  // These two types are launched through an argument list, so their target is read from there and
  // a "target" field in the row is ignored.
  command.target =
      command.commandType == "terminal" || command.commandType == "shortcut" ? secondArg(row) : textOr(row, "target");
  command.category = textOr(row, "category");
  auto enabled = row.find("enabled");
  // A missing or non-boolean flag counts as enabled.
  command.enabled = enabled != row.end() && enabled->is_boolean() ? enabled->get<bool>() : true;
  return command;
}

std::vector<ManagedCommand> rowsFromList(const json& reply) {
  std::vector<ManagedCommand> rows;
  if (!reply.is_object()) return rows;
  auto commands = reply.find("commands");
  if (commands == reply.end() || !commands->is_array()) return rows;
  rows.reserve(commands->size());
  for (const auto& element : *commands)
    if (auto row = ManagedCommand::fromRow(element)) rows.push_back(std::move(*row));
  return rows;
}

namespace {

// A nonzero draftId decides alone and the alias is ignored. Zero stands for a draft not stored
// yet, which is matched by its trimmed alias, first hit first. The result points at a held row, so
// use it before those rows are changed or replaced.
template <class Rows>
const ManagedCommand* storedRowIn(const Rows& rows, std::int64_t draftId, const std::string& alias) {
  const auto wanted = trimSpaces(alias);
  for (const auto& row : rows)
    if (draftId != 0 ? row.id == draftId : trimSpaces(row.alias) == wanted) return &row;
  return nullptr;
}

}  // namespace

const ManagedCommand* storedRowFor(const std::vector<ManagedCommand>& rows, std::int64_t draftId,
                                   const std::string& alias) {
  return storedRowIn(rows, draftId, alias);
}

const ManagedCommand* storedRowFor(const RowList& rows, std::int64_t draftId, const std::string& alias) {
  return storedRowIn(rows, draftId, alias);
}

ManagerAccountState ManagerAccountState::fromJson(const json& value) {
  const auto& state = json_rules::object(value, "account state");
  const auto& entry = json_rules::requireObject(state, "entry");
  return {AccountEntry{
      .text = json_rules::requireString(entry, "text"),
      .tone = json_rules::optionalString(entry, "tone").value_or(""),
      .email = json_rules::optionalString(entry, "email").value_or(""),
  }};
}

}  // namespace quorvel_app::manager
