/*
 * Checks the launcher's decision rules as plain functions, with no controller, fakes or queues:
 * which actions an item offers and how the menu labels them, how the panel answers losing the
 * keyboard, which row shows the action hint, and how typed or pasted text is trimmed, measured and
 * cut. Most tests are tables whose rows sit on both sides of a limit. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "quorvel_app/launcher/item_actions.hpp"
#include "quorvel_app/launcher/panel_rules.hpp"
#include "quorvel_app/launcher/text_rules.hpp"

namespace quorvel_app::launcher {
namespace {

using enum ItemAction;

// Without a type, commandType stays empty, which the tables use as a case of its own.
Item item(ItemKind kind, std::string key, std::optional<std::string> type = std::nullopt) {
  Item i;
  i.kind = kind;
  i.key = std::move(key);
  i.commandType = std::move(type);
  return i;
}

TEST(ItemActions, TableByKindAndType) {
  struct Case {
    Item item;
    bool running;
    std::vector<ItemAction> expected;
  };
  // Vectors compare in order, so this fixes the menu's order too. Quit needs a running app: the
  // path row passes true and still gets none. A command without a type is treated like "program",
  // and the launcher's own system item loses edit but keeps hide.
  const std::vector<Case> cases{
      {item(ItemKind::app, "app:com.x"), true, {open, reveal, copy, edit, hide, quit}},
      {item(ItemKind::app, "app:com.x"), false, {open, reveal, copy, edit, hide}},
      {item(ItemKind::command, "cmd:1", "web_search"), false, {open, copy, edit}},
      {item(ItemKind::command, "cmd:1", "url"), false, {open, copy, edit}},
      {item(ItemKind::command, "cmd:1", "terminal"), false, {open, copy, edit}},
      {item(ItemKind::command, "cmd:1", "shortcut"), false, {open, copy, edit}},
      {item(ItemKind::command, "cmd:1", "path"), false, {open, reveal, terminal, copy, edit}},
      {item(ItemKind::command, "cmd:1", "open_with"), false, {open, reveal, terminal, copy, edit}},
      {item(ItemKind::command, "cmd:1", "program"), false, {open, reveal, copy, edit}},
      {item(ItemKind::command, "cmd:1"), false, {open, reveal, copy, edit}},
      {item(ItemKind::system, "sys:quorvel.settings"), false, {open, copy, hide}},
      {item(ItemKind::system, "sys:lock"), false, {open, copy, edit, hide}},
      {item(ItemKind::path, "path:/tmp"), true, {open, reveal, terminal, copy, edit}},
      {item(ItemKind::shortcut, "shortcut:a"), false, {open, copy}},
      {item(ItemKind::create, "create:"), false, {open, copy}},
  };
  for (const auto& c : cases) EXPECT_EQ(actionsFor(c.item, c.running), c.expected) << c.item.key;
}

TEST(ItemActions, MenuTitlesKeysAndSeparators) {
  auto entries = actionMenuEntries(item(ItemKind::app, "app:com.x"), true);
  std::vector<std::string> titles;
  // Packs each entry into one string: a leading "-" for a separator, then the title and the key
  // after "/". So "-隐藏此项/" is an entry with a separator above it and no key.
  for (const auto& e : entries) titles.push_back((e.separatorBefore ? "-" : "") + e.title + "/" + e.keyEquivalent);
  EXPECT_EQ(titles, (std::vector<std::string>{"打开/", "在文件管理器中显示/\r", "复制路径/c", "起别名…/e", "-隐藏此项/",
                                              "-退出应用/"}));
  std::vector<std::string> keys;
  for (const auto& e : actionMenuEntries(item(ItemKind::command, "cmd:1", "path"), false)) keys.push_back(e.keyLabel);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Ctrl+↩", "Ctrl+T", "Ctrl+C", "Ctrl+E"}));
  // Titles depend on the item as well as the action: copy is worded for a web address here, and
  // edit reads differently for a command and for a path.
  EXPECT_EQ(actionMenuEntries(item(ItemKind::command, "cmd:1", "web_search"), false)[1].title, "复制网址");
  EXPECT_EQ(actionMenuEntries(item(ItemKind::command, "cmd:1", "path"), false)[2].title, "在终端中打开");
  EXPECT_EQ(actionMenuEntries(item(ItemKind::command, "cmd:1", "path"), false)[4].title, "编辑命令…");
  EXPECT_EQ(actionMenuEntries(item(ItemKind::path, "path:/tmp"), false)[4].title, "保存为命令…");
}

TEST(ItemActions, RunningRuleAndOwnSystemItems) {
  EXPECT_EQ(bundleIdOfAppKey("app:com.apple.Safari"), "com.apple.Safari");
  // An app known only by its path has no bundle identifier to look up.
  EXPECT_EQ(bundleIdOfAppKey("app:path:/Applications/X.app"), std::nullopt);
  EXPECT_EQ(bundleIdOfAppKey("cmd:3"), std::nullopt);
  EXPECT_TRUE(isOwnSystemItem(item(ItemKind::system, "sys:quorvel.manager")));
  // The kind is checked along with the key, so a command with the same key is not taken for the
  // launcher's own item.
  EXPECT_FALSE(isOwnSystemItem(item(ItemKind::command, "sys:quorvel.manager")));
}

TEST(KeyLoss, Table) {
  struct Case {
    bool menu;
    bool tookBack;
    double since;
    KeyLossResponse expected;
  };
  // An open menu outranks everything, even at 9. Otherwise an early loss is taken back once: 0.3
  // gives takeBack, but hide if that was already done. 0.5 already hides, so the limit itself is
  // outside the window.
  for (auto c : {Case{true, false, 0.1, KeyLossResponse::ignore}, Case{true, true, 9, KeyLossResponse::ignore},
                 Case{false, false, 0.3, KeyLossResponse::takeBack}, Case{false, true, 0.3, KeyLossResponse::hide},
                 Case{false, false, 0.5, KeyLossResponse::hide}, Case{false, false, 2, KeyLossResponse::hide}}) {
    EXPECT_EQ(respondToKeyLoss(c.menu, c.tookBack, c.since), c.expected) << c.since;
  }
}

TEST(HintRow, Table) {
  const std::vector<bool> actions{true, false, true};
  EXPECT_EQ(hintRow(true, 0, 3, actions), 0);
  EXPECT_EQ(hintRow(true, 1, 3, actions), std::nullopt);  // a "create" row
  EXPECT_EQ(hintRow(false, 0, 3, actions), std::nullopt);
  EXPECT_EQ(hintRow(true, 3, 3, actions), std::nullopt);
  // Row 2 has an entry in the list but lies outside a count of 2, so the count decides.
  EXPECT_EQ(hintRow(true, 2, 2, actions), std::nullopt);
  EXPECT_EQ(hintRow(true, 0, 0, {}), std::nullopt);
}

TEST(TextRules, TrimsBlanksButNotLineBreaks) {
  EXPECT_EQ(trimBlanks("  \t hello world\u3000 "), "hello world");
  // These bytes are the no-break space U+00A0, which is trimmed like the ordinary one.
  EXPECT_EQ(trimBlanks("\xC2\xA0x\xC2\xA0"), "x");
  EXPECT_EQ(trimBlanks("\nx\n"), "\nx\n");
  EXPECT_EQ(trimBlanks("   "), "");
}

TEST(TextRules, Utf16Length) {
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("音乐"), 2u);
  // One character beyond the basic plane: four bytes in UTF-8, but a surrogate pair, hence 2, in
  // UTF-16.
  EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);
}

TEST(PasteText, OneLineFromManyLines) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // "\r\n" gives one space, not two, and U+2028 and U+0085 count as line breaks too. Text with
  // nothing but blanks gives no value, so callers need not test for an empty string.
  const std::vector<Case> cases{
      {"word\n\n  second word  ", "word second word"},
      {"a\r\nb\rc\u2028d\u0085e", "a b c d e"},
      {" \n\t\n", std::nullopt},
      {"", std::nullopt},
      {"  solo ", "solo"},
  };
  for (const auto& c : cases) EXPECT_EQ(singleLinePaste(c.in), c.out) << c.in;
}

TEST(PasteText, CutsAt1024UserPerceivedCharacters) {
  std::string longText;
  for (int i = 0; i < 1100; ++i) longText += "音";
  const auto cut = singleLinePaste(longText);
  ASSERT_TRUE(cut);
  // Each of these characters is one UTF-16 unit, so the length equals the number of characters
  // kept.
  EXPECT_EQ(utf16Length(*cut), 1024u);

  std::string accented;  // e + combining acute: one character of three bytes
  for (int i = 0; i < 1030; ++i) accented += "e\xCC\x81";
  // 1024 characters of three bytes make 3072. A limit on code points would keep only 512 letters
  // with their accents.
  EXPECT_EQ(singleLinePaste(accented)->size(), 1024u * 3);

  std::string flags;  // a regional-indicator pair is one character
  for (int i = 0; i < 1030; ++i) flags += "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
  // Each flag is two code points of four bytes, so 1024 flags take 8192 bytes and none is cut in
  // half.
  EXPECT_EQ(singleLinePaste(flags)->size(), 1024u * 8);
  EXPECT_EQ(firstCharacters("ab", 1024), "ab");
}

}  // namespace
}  // namespace quorvel_app::launcher
