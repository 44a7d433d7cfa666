#pragma once
// One row of the command manager's list, read from an element of the "commands.list" reply, and the sidebar's
// choice of which rows the list shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_app::manager {

struct ManagedCommand {
  std::int64_t id = 0;
  std::int64_t revision = 0;
  std::string alias;
  std::string title;
  std::string target;  // the script of a terminal command, the name of a shortcut, else the target
  std::string commandType;
  std::string category;
  bool enabled = true;
  std::string raw;  // the row's object serialised again

  // None when the element has no numeric "id" (such rows are left out of the list).
  static std::optional<ManagedCommand> fromRow(const nlohmann::json& row);
  friend bool operator==(const ManagedCommand&, const ManagedCommand&) = default;
};

// The rows of the data of a "commands.list" reply; data that is no object with a list of commands gives no rows.
std::vector<ManagedCommand> rowsFromList(const nlohmann::json& data);

// The row a draft was stored as: the one with its id, or, for a command not saved before (id 0), the one with its
// alias (both trimmed of spaces). None when the rows hold neither.
const ManagedCommand* storedRowFor(const std::vector<ManagedCommand>& rows, std::int64_t draftId,
                                   const std::string& alias);

struct ManagerNav {
  enum class Kind { all, disabled, category };
  Kind kind = Kind::all;
  std::string name;  // the category's name, compared exactly

  static ManagerNav all() { return {}; }
  static ManagerNav disabled() { return {Kind::disabled, {}}; }
  static ManagerNav category(std::string name) { return {Kind::category, std::move(name)}; }
  friend bool operator==(const ManagerNav&, const ManagerNav&) = default;
};

// The one-line account summary the sidebar shows.
struct AccountEntry {
  std::string text;
  std::string tone;  // "info", "success", "warning", "danger" or another tone
  std::string email;

  friend bool operator==(const AccountEntry&, const AccountEntry&) = default;
};

// The part of "account.state" the manager reads: its entry.
struct ManagerAccountState {
  AccountEntry entry;
  static ManagerAccountState fromJson(const nlohmann::json& value);
};

}  // namespace quorvel_app::manager
