#pragma once
// The user command: the one record the library is built around, with the rules every stored command obeys.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_core {

// How the target is run. The order of the values is part of the model.
enum class ActionKind {
  open,     // hand the target to the system to open
  program,  // start the target as a program with args, env and working_dir
};

// "open" or "program".
std::string_view action_kind_name(ActionKind kind);

struct Command {
  std::int64_t id = 0;                     // database identity; 0 before the first save
  std::string alias;                       // the primary alias
  std::vector<std::string> extra_aliases;  // at most 16, in the user's order
  std::string category;                    // empty for none
  std::string title;
  std::string target;
  ActionKind kind = ActionKind::open;
  std::vector<std::string> args;           // only with ActionKind::program
  std::string working_dir;                 // empty for the default
  std::map<std::string, std::string> env;  // ordered by name (byte order)
  bool enabled = true;
  std::int64_t revision = 0;  // kept by the command database; 0 before the first save

  // Trims white space from both ends of the three texts; everything else gets its default. Does not validate.
  static Command create(std::string_view alias, std::string_view title, std::string_view target);

  // The primary alias, then the extra aliases, as stored (not normalised). Views into this command.
  std::vector<std::string_view> aliases() const;

  // Success, or the finished sentence of the first rule the command breaks.
  std::expected<void, std::string> validate() const;

  // Field by field, texts byte for byte.
  friend bool operator==(const Command&, const Command&) = default;
};

// At most 64 characters once trimmed of white space, and no control character anywhere in the untrimmed text.
std::expected<void, std::string> validate_category(std::string_view category);

}  // namespace quorvel_core
