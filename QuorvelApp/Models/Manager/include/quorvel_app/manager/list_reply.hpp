#pragma once
// The manager's list read straight from the text of a "commands.list" reply: with a large library the reply is
// megabytes long, and building a document of it only to copy a few fields out would cost most of a keystroke.

#include <optional>
#include <string_view>
#include <vector>

#include "quorvel_app/manager/managed_command.hpp"

namespace quorvel_app::manager {

// The rows of the reply, as `rowsFromList` reads them from its data; each row's `raw` is the element's own
// text. None when the text is not JSON, or not an object whose "ok" is true and which has "data".
std::optional<std::vector<ManagedCommand>> rowsFromListReply(std::string_view reply);

}  // namespace quorvel_app::manager
