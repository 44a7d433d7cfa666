#pragma once
// The manager's list read straight from the text of a "commands.list" reply: with a large library the reply is
// megabytes long, and building a document of it only to copy a few fields out would cost most of a keystroke.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_app/manager/managed_command.hpp"

namespace quorvel_app::manager {

// What one "commands.list" reply holds: its rows, the ids it names (the "ids" of an ids-only reply, else the ids
// of its rows) and, when it carries them, the library's categories.
struct ListReply {
  std::vector<ManagedCommand> rows;
  std::vector<std::int64_t> ids;
  std::optional<std::vector<std::string>> categories;
};

// None when the text is not JSON, or not an object whose "ok" is true and which has "data". Data that is no
// object with a list of commands gives no rows.
std::optional<ListReply> readListReply(std::string_view reply);

// The rows of the reply, as `rowsFromList` reads them from its data.
std::optional<std::vector<ManagedCommand>> rowsFromListReply(std::string_view reply);

}  // namespace quorvel_app::manager
