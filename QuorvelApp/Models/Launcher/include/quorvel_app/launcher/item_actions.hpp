#pragma once
// What each result offers besides plain activation, in menu order, with the menu's titles and ⌘ keys.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_app/shell/item.hpp"

namespace quorvel_app::launcher {

enum class ItemAction { open, reveal, terminal, copy, edit, hide, quit };

std::vector<ItemAction> actionsFor(const Item& item, bool running);

// Kind "system" with a key beginning "sys:quorvel." (the app's own items).
bool isOwnSystemItem(const Item& item);

// The bundle identifier of an "app:" key that names a bundle (not "app:path:"), else nothing.
std::optional<std::string> bundleIdOfAppKey(std::string_view key);

struct ActionMenuEntry {
  ItemAction action;
  std::string title;
  std::string keyEquivalent;  // "" none, "\r" Return, else the character; the modifier is always ⌘
  bool separatorBefore = false;
  std::string keyLabel;  // the key equivalent as the menu shows it ("⌘T" on a Mac, "Ctrl+T" on Linux); "" for none
};

std::vector<ActionMenuEntry> actionMenuEntries(const Item& item, bool running);

}  // namespace quorvel_app::launcher
