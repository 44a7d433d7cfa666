/*
 * Turns stored commands, applications, system items and shortcuts into the one Item shape that
 * search results share. Each builder fills a fresh Item from the entry it is given and keeps
 * nothing between calls, so they can run in any order. Commands, system items and shortcuts get
 * their key by putting a kind prefix before an id or name, while an application entry brings its
 * key ready-made.
 */
#include "search_items.hpp"

#include <quorvel_core/normalize.hpp>
#include <quorvel_mac_sys/text.hpp>

#include "quorvel_mac_core/search.hpp"
#include "search_texts.hpp"

namespace quorvel_mac_core::search {
namespace {

using command_type::CommandType;
using items::Item;
using items::ItemKind;
using quorvel_core::Command;

bool has_text(std::string_view text) { return !quorvel_core::trim_white_space(text).empty(); }

// A leading "~" (alone or before "/") written as the home folder, for icons.
std::string with_home(std::string_view target, const char* home) {
  // With home "/Users/a", "~/x.app" becomes "/Users/a/x.app" and "~" becomes "/Users/a".
  // "~other/x" comes back unchanged, because the character after the tilde is not a slash.
  if (!home || !target.starts_with('~') || (target.size() > 1 && target[1] != '/')) return std::string(target);
  return std::string(home) + std::string(target.substr(1));
}

}  // namespace

std::string text_of(const std::filesystem::path& path) { return quorvel_mac_sys::lossy_utf8(path.native()); }

// The result is a view into the caller's text and must not outlive it. Text made of slashes only
// ends up empty, so "/" gives "".
std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

Item command_item(const Command& command, CommandType type, const char* home) {
  const std::string_view target = quorvel_core::trim_white_space(command.target);
  Item item;
  item.key = std::string(kCommandPrefix) + std::to_string(command.id);
  item.kind = ItemKind::command;
  // A title of white space only counts as missing and the alias is shown instead. A title that
  // passes is kept untrimmed.
  item.title = has_text(command.title) ? command.title : command.alias;
  std::string detail;
  if (type == CommandType::terminal || type == CommandType::shortcut) {
    // With fewer than two arguments the detail stays empty, and the subtitle ends right after the
    // separator.
    if (command.args.size() >= 2) detail = command.args[1];
  } else {
    detail = std::string(target);
  }
  item.subtitle = std::string(command_type::command_type_label(type)) + std::string(texts::kSubtitleSeparator) + detail;
  item.alias = command.alias;
  // The target was trimmed above, so leading blanks cannot hide a "~" from with_home. Other
  // command types leave icon_path at its default.
  if (type == CommandType::app || type == CommandType::path) item.icon_path = with_home(target, home);
  item.command_type = std::string(command_type::command_type_name(type));
  switch (type) {
    case CommandType::web_search:
    case CommandType::program:
    case CommandType::shortcut: item.accepts_args = true; break;
    // An app command accepts typed arguments only if it already stores at least one.
    case CommandType::app: item.accepts_args = !command.args.empty(); break;
    // A terminal plan runs only the stored script: typed arguments would be dropped silently.
    default: item.accepts_args = false; break;
  }
  return item;
}

Item app_item(const catalog::AppEntry& entry) {
  Item item;
  item.key = entry.key;
  item.kind = ItemKind::app;
  item.title = entry.title;
  item.subtitle = text_of(entry.path);
  item.icon_path = item.subtitle;
  return item;
}

Item system_item_of(const system_items::SystemItem& entry) {
  Item item;
  item.key = std::string(kSystemPrefix) + entry.id;
  item.kind = ItemKind::system;
  item.title = entry.title;
  item.subtitle = entry.subtitle ? *entry.subtitle : std::string(texts::kSystemSubtitle);
  item.dangerous = entry.dangerous;
  return item;
}

Item shortcut_item(const std::string& name) {
  Item item;
  item.key = std::string(kShortcutPrefix) + name;
  item.kind = ItemKind::shortcut;
  item.title = name;
  item.subtitle = std::string(texts::kShortcutSubtitle);
  item.accepts_args = true;
  return item;
}

}  // namespace quorvel_mac_core::search
