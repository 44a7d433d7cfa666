/*
 * Decides which actions an item offers and how the actions menu presents them. actionsFor picks
 * the actions, in menu order, from the item's kind, its command type and whether it is running.
 * actionMenuEntries asks it for that list and adds titles, keys and key labels, so a change to the
 * rules reaches the menu by itself.
 */
#include "quorvel_app/launcher/item_actions.hpp"

#include <cctype>

#include "quorvel_app/launcher/launcher_texts.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::launcher {

namespace {

// A missing type matches no name, so a command without one offers reveal but not terminal.
bool typeIsOneOf(const std::optional<std::string>& type, std::initializer_list<std::string_view> names) {
  if (!type) return false;
  for (auto n : names) {
    if (*type == n) return true;
  }
  return false;
}

bool offersReveal(const Item& item) {
  if (item.kind == ItemKind::app) return true;
  return item.kind == ItemKind::command &&
         !typeIsOneOf(item.commandType, {"url", "web_search", "terminal", "shortcut"});
}

bool offersTerminal(const Item& item) {
  return item.kind == ItemKind::command && typeIsOneOf(item.commandType, {"path", "open_with"});
}

bool offersEdit(const Item& item) {
  return item.kind == ItemKind::command || item.kind == ItemKind::app ||
         (item.kind == ItemKind::system && !isOwnSystemItem(item));
}

// Only commands and paths have titles of their own; the other kinds that offer edit, applications
// and system items, get the alias title.
std::string editTitle(const Item& item) {
  switch (item.kind) {
    case ItemKind::command: return std::string(texts::actionEditCommand);
    case ItemKind::path: return std::string(texts::actionSaveAsCommand);
    default: return std::string(texts::actionAlias);
  }
}

}  // namespace

bool isOwnSystemItem(const Item& item) { return item.kind == ItemKind::system && item.key.starts_with("sys:quorvel."); }

// "app:com.example.Foo" gives "com.example.Foo"; a key starting with "app:path:" gives nothing,
// since what follows is not an identifier.
std::optional<std::string> bundleIdOfAppKey(std::string_view key) {
  if (!key.starts_with("app:") || key.starts_with("app:path:")) return std::nullopt;
  return std::string(key.substr(4));
}

std::vector<ItemAction> actionsFor(const Item& item, bool running) {
  using enum ItemAction;
  // Paths get a fixed list: they can be edited but neither hidden nor quit, whatever `running`
  // says.
  if (item.kind == ItemKind::path) return {open, reveal, terminal, copy, edit};
  std::vector<ItemAction> out{open};
  if (offersReveal(item)) out.push_back(reveal);
  if (offersTerminal(item)) out.push_back(terminal);
  out.push_back(copy);
  if (offersEdit(item)) out.push_back(edit);
  if (item.kind == ItemKind::app || item.kind == ItemKind::system) out.push_back(hide);
  // `running` matters here alone, so a caller that doesn't ask about quit can pass false.
  if (item.kind == ItemKind::app && running) out.push_back(quit);
  return out;
}

std::vector<ActionMenuEntry> actionMenuEntries(const Item& item, bool running) {
  std::vector<ActionMenuEntry> out;
  for (ItemAction a : actionsFor(item, running)) {
    ActionMenuEntry e{a, {}, {}, a == ItemAction::hide || a == ItemAction::quit, {}};
    switch (a) {
      case ItemAction::open: e.title = texts::actionOpen; break;
      case ItemAction::reveal:
        e.title = texts::actionReveal;
        e.keyEquivalent = "\r";
        break;
      case ItemAction::terminal:
        e.title = texts::actionTerminal;
        e.keyEquivalent = "t";
        break;
      case ItemAction::copy:
        e.title = typeIsOneOf(item.commandType, {"url", "web_search"}) ? texts::actionCopyUrl : texts::actionCopyPath;
        e.keyEquivalent = "c";
        break;
      case ItemAction::edit:
        e.title = editTitle(item);
        e.keyEquivalent = "e";
        break;
      case ItemAction::hide: e.title = texts::actionHide; break;
      case ItemAction::quit: e.title = texts::actionQuit; break;
    }
    // Return is labelled with a symbol, letters with their capital ("t" shows as T), and entries
    // without a key get no label. The cast is needed because std::toupper is undefined for
    // negative char values.
    if (e.keyEquivalent == "\r") {
      e.keyLabel = KeyNames::shortcut("↩");
    } else if (!e.keyEquivalent.empty()) {
      const auto letter = static_cast<char>(std::toupper(static_cast<unsigned char>(e.keyEquivalent[0])));
      e.keyLabel = KeyNames::shortcut(std::string(1, letter));
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace quorvel_app::launcher
