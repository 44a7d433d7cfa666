/*
 * Builds a UnifiedIndex from hand-made sources and checks what search, item and system_item
 * return. Sources holds applications, system items, shortcuts, commands, hidden keys and usage,
 * and is moved into build. Search folds them into one ranked list: match score first, then usage,
 * then name, with the kind of source deciding between equal names. The habit key, search's third
 * argument, can lift one matching item above that order. Results are compared by key, whose prefix
 * (cmd:, app:, sys:, sc:) tells the source.
 */
#include "quorvel_mac_core/search.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "search_fixtures.hpp"

namespace quorvel_mac_core::search {
namespace {

using command_type::Binding;
using command_type::BindingRole;
using command_type::CommandType;
using items::Item;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace quorvel_mac_core::testing;

// A fixed moment that usage times are set against, so the expected order of recent items is plain
// from the offsets.
constexpr std::int64_t kNow = 1'700'000'000'000;

// All four names equal the query once case and the blanks around it are ignored, so score and name
// tie and only the kind of source is left to decide. The application is titled 备忘录 and is found by
// its file stem.
TEST(UnifiedIndexTest, EqualMatchesOrderCommandThenAppThenSystemItemThenShortcut) {
  Sources s;
  s.shortcuts = {"Notes"};
  s.system_items = {make_system_item("sys.notes", "notes")};
  s.apps = {make_app("com.apple.Notes", "Notes", "备忘录")};
  s.commands = {make_command(7, "notes", "My notes", CommandType::url, "https://notes.example")};
  auto index = UnifiedIndex::build(std::move(s));
  auto found = index->search("  Notes ", 10, std::nullopt);
  EXPECT_THAT(keys_of(found), ElementsAre("cmd:7", "app:com.apple.Notes", "sys:sys.notes", "sc:Notes"));
  EXPECT_THAT(scores_of(found), ElementsAre(kAliasExact, kAliasExact, kAliasExact, kAliasExact));
}

// "term" is the command's whole alias (1000), begins three names (800) and stands inside "Open
// term" (600). Without its usage entry, Termius would follow Terminal by name.
TEST(UnifiedIndexTest, RanksAcrossSourcesByTierThenUsageThenIdentifier) {
  Sources s;
  s.commands = {make_command(3, "term", "", CommandType::program, "/bin/sh")};
  s.apps = {make_app("com.apple.Terminal", "Terminal", "终端"), make_app("org.example.termius", "Termius", "Termius")};
  s.system_items = {make_system_item("sys.terminal", "Terminal Settings")};
  s.shortcuts = {"Open term"};
  // Launched recently, the second application overtakes the first of equal score, but no higher tier.
  s.usage["app:org.example.termius"] = {3, kNow};
  auto index = UnifiedIndex::build(std::move(s));
  auto found = index->search("term", 10, std::nullopt);
  EXPECT_THAT(keys_of(found), ElementsAre("cmd:3", "app:org.example.termius", "app:com.apple.Terminal",
                                          "sys:sys.terminal", "sc:Open term"));
  EXPECT_THAT(scores_of(found), ElementsAre(kAliasExact, kAliasPrefix, kAliasPrefix, kAliasPrefix, kAliasContains));
}

// An application is covered when a command's target is its path, with a trailing slash ignored, or
// when the command's binding holds its bundle id, even if the target lies elsewhere as for Mail.
TEST(UnifiedIndexTest, ApplicationsCoveredByACommandAppearOnlyThroughIt) {
  Sources s;
  s.apps = {make_app("com.example.safari", "Safari", "Safari"), make_app("com.example.mail", "Mail", "Mail"),
            make_app("com.example.maps", "Maps", "Maps")};
  s.commands = {make_command(1, "web", "Safari", CommandType::app, "/Applications/Safari.app/"),
                make_command(2, "post", "Mail", CommandType::app, "/Applications/Elsewhere.app", {},
                             Binding{BindingRole::app, "com.example.mail"}),
                make_command(3, "karte", "Maps", CommandType::app, "/Applications/Maps.app")};
  // A disabled command is not found itself but still covers its application, so "maps" is left
  // with nothing but the offer to create a command.
  s.commands[2].command.enabled = false;
  auto index = UnifiedIndex::build(std::move(s));
  EXPECT_THAT(keys_of(index->search("safari", 10, std::nullopt)), ElementsAre("cmd:1"));
  EXPECT_THAT(keys_of(index->search("mail", 10, std::nullopt)), ElementsAre("cmd:2"));
  EXPECT_THAT(keys_of(index->search("maps", 10, std::nullopt)), ElementsAre("create"));
}

TEST(UnifiedIndexTest, HiddenKeysLeaveOutEverythingButCommands) {
  Sources s;
  s.apps = {make_app("com.example.zoom", "Zoom", "Zoom")};
  s.system_items = {make_system_item("sys.zoom", "Zoom")};
  s.shortcuts = {"Zoom"};
  s.commands = {make_command(4, "zoom", "Zoom", CommandType::url, "https://zoom.example")};
  // The key of the command is listed too and has no effect: commands are taken out by disabling
  // them, not by hiding.
  s.hidden = {"app:com.example.zoom", "sys:sys.zoom", "sc:Zoom", "cmd:4"};
  auto index = UnifiedIndex::build(std::move(s));
  EXPECT_THAT(keys_of(index->search("zoom", 10, std::nullopt)), ElementsAre("cmd:4"));
  // Hiding also removes the entry from lookup by key, not just from search results.
  EXPECT_FALSE(index->item("app:com.example.zoom"));
}

// The order is by last use, newest first. At the shared time kNow - 5, cmd:9 comes before the
// application; it has the higher count and is a command. Entries for a disabled command, a hidden
// application and a key that no source has are left out, though their times are the latest.
TEST(UnifiedIndexTest, EmptyQueryListsRecentItemsNewestFirst) {
  Sources s;
  s.apps = {make_app("com.example.a", "Alpha", "Alpha"), make_app("com.example.hidden", "Hidden", "Hidden")};
  s.shortcuts = {"Beta"};
  s.commands = {make_command(9, "gamma", "Gamma", CommandType::url, "https://g.example"),
                make_command(10, "off", "Off", CommandType::url, "https://o.example")};
  s.commands[1].command.enabled = false;
  s.hidden = {"app:com.example.hidden"};
  s.usage = {{"app:com.example.a", {1, kNow - 5}},
             {"cmd:9", {2, kNow - 5}},
             {"sc:Beta", {1, kNow}},
             {"cmd:10", {1, kNow + 9}},
             {"app:com.example.hidden", {1, kNow + 9}},
             {"app:gone", {1, kNow + 9}},
             {"sys:never", {0, 0}}};
  auto index = UnifiedIndex::build(std::move(s));
  // A query of blanks counts as empty. Nothing was matched, so the scores are 0.
  for (const char* query : {"", "   "}) {
    auto found = index->search(query, 10, std::nullopt);
    EXPECT_THAT(keys_of(found), ElementsAre("sc:Beta", "cmd:9", "app:com.example.a")) << '"' << query << '"';
    EXPECT_THAT(scores_of(found), ElementsAre(0, 0, 0));
  }
  // The habit key does not act on an empty query: Alpha stays third by time and falls outside the
  // limit of 2.
  EXPECT_THAT(keys_of(index->search("", 2, "app:com.example.a")), ElementsAre("sc:Beta", "cmd:9"));
}

// The offered command carries the query with outer blanks trimmed and inner ones kept. It counts
// against the limit, so a limit of 0 returns an empty list.
TEST(UnifiedIndexTest, NoHitOffersToCreateACommandUnlessTheLimitIsZero) {
  auto index = UnifiedIndex::build(Sources{});
  auto found = index->search("  新命令 x ", 5, std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], Item::create("新命令 x"));
  EXPECT_EQ(found[0].title, "创建命令 “新命令 x”");
  EXPECT_THAT(index->search("nothing", 0, std::nullopt), IsEmpty());
}

// The stems are padded to two digits so that text order equals number order: "Tool 02" sorts
// before "Tool 10", which "Tool 2" would not. The bundle ids are not padded.
Sources numbered_apps(int count) {
  Sources s;
  for (int i = 1; i <= count; ++i) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "Tool %02d", i);
    s.apps.push_back(make_app("com.example.tool" + std::to_string(i), stem, stem));
  }
  return s;
}

// All 60 applications match, so the 50 results come from the cap and not from a lack of hits.
TEST(UnifiedIndexTest, LimitAboveFiftyStillYieldsFifty) {
  auto index = UnifiedIndex::build(numbered_apps(60));
  EXPECT_EQ(index->search("tool", 200, std::nullopt).size(), 50u);
}

// Tool 40 ranks far below the limit of 8, so the habit item has to be picked from the full ranking
// before the list is cut. It keeps its own score of 800, and the list stays at 8 items. A habit
// key that matches nothing leaves the result as it was.
TEST(UnifiedIndexTest, HabitItemMovesToTheTopFromAnyRankButIsNeverAdded) {
  auto index = UnifiedIndex::build(numbered_apps(45));
  auto found = index->search("tool", 8, "app:com.example.tool40");
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(found[0].key, "app:com.example.tool40");
  EXPECT_EQ(found[0].score, kAliasPrefix);
  EXPECT_EQ(found[1].key, "app:com.example.tool1");
  EXPECT_EQ(keys_of(index->search("tool", 8, "app:elsewhere")), keys_of(index->search("tool", 8, std::nullopt)));
}

// The command's extra alias "GH" equals the query when case is ignored, and such a command keeps
// first place, with the habit item right behind it. Without that command the habit item leads.
TEST(UnifiedIndexTest, HabitStaysBehindACommandWhoseAliasIsTheQuery) {
  Sources s;
  auto github = make_command(1, "hub", "GitHub", CommandType::url, "https://github.com");
  github.command.extra_aliases = {"GH"};
  s.commands = {github};
  s.apps = {make_app("com.example.ghostty", "Ghostty", "Ghostty")};
  s.shortcuts = {"gh sync"};
  auto index = UnifiedIndex::build(std::move(s));
  EXPECT_THAT(keys_of(index->search("gh", 10, "sc:gh sync")),
              ElementsAre("cmd:1", "sc:gh sync", "app:com.example.ghostty"));

  Sources apps_first;
  apps_first.apps = {make_app("com.example.ghostty", "Ghostty", "Ghostty")};
  apps_first.shortcuts = {"gh sync"};
  auto other = UnifiedIndex::build(std::move(apps_first));
  EXPECT_THAT(keys_of(other->search("gh", 10, "sc:gh sync")), ElementsAre("sc:gh sync", "app:com.example.ghostty"));
}

// Blanks inside a name become hyphens, so "Bei Wang Lu" is kept as "Bei-Wang-Lu". "NOTES" is
// dropped as the first argument in another case, "bei-wang-lu" as a repeat of an earlier name, and
// " - " because nothing usable is left of it.
TEST(UnifiedIndexTest, ExtraAliasesFromNamesSkipDuplicatesAndStopAtSixteen) {
  EXPECT_THAT(extra_aliases_from("Notes", {"Notes", "NOTES", "备忘录", "Bei Wang Lu", "bei-wang-lu", " - "}),
              ElementsAre("备忘录", "Bei-Wang-Lu"));
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("name " + std::to_string(i));
  EXPECT_EQ(extra_aliases_from("x", many).size(), kMaxExtraAliases);

  Sources s;
  s.apps = {make_app("com.apple.Notes", "Notes", "备忘录", {"备忘录", "Notes", "Memo Pad"})};
  auto index = UnifiedIndex::build(std::move(s));
  // The name "Memo Pad" became the alias "Memo-Pad", so this query is an exact hit and not a
  // partial one.
  EXPECT_THAT(keys_of(index->search("memo-pad", 5, std::nullopt)), ElementsAre("app:com.apple.Notes"));
  EXPECT_EQ(index->search("memo-pad", 5, std::nullopt)[0].score, kAliasExact);
}

// Looks up one item of each kind by key and compares it with a table. HOME is set before the index
// is built because icon paths expand "~" with it; otherwise the expected paths would depend on the
// machine.
TEST(UnifiedIndexTest, ItemsDescribeEachSourceAndCommandType) {
  ::setenv("HOME", "/Users/tester", 1);
  Sources s;
  s.commands = {
      make_command(1, "docs", "  ", CommandType::path, " ~/Documents "),
      make_command(2, "code", "Code", CommandType::app, "/Applications/Code.app", {"--new-window"}),
      make_command(3, "plain", "Plain", CommandType::app, "~"),
      make_command(4, "w", "Wiki", CommandType::web_search, "https://w.example/?q={query}"),
      make_command(5, "u", "Site", CommandType::url, "https://s.example"),
      make_command(6, "ow", "Open with", CommandType::open_with, "/tmp/file.txt"),
      make_command(7, "p", "Prog", CommandType::program, "/usr/bin/env"),
      make_command(8, "t", "Term", CommandType::terminal, "com.apple.Terminal", {"-c", "ls -la"}),
      make_command(9, "s", "Short", CommandType::shortcut, "", {"run", "Resize"}),
      make_command(10, "t2", "Term2", CommandType::terminal, "com.apple.Terminal"),
  };
  // Has no bundle id, so its key in the table is built from its path.
  s.apps = {make_app("", "Loose", "Loose")};
  s.system_items = {make_system_item("sys.restart", "Restart", true)};
  s.system_items[0].subtitle = "重新启动";
  // Has no subtitle of its own, so the item shows the general one, 系统.
  s.system_items.push_back(make_system_item("sys.plain", "Plain item"));
  s.shortcuts = {"Resize"};
  auto index = UnifiedIndex::build(std::move(s));

  struct Expected {
    std::string key, title, subtitle;
    std::optional<std::string> icon, type;
    bool accepts_args;
  };
  // A blank title falls back to the alias (cmd:1). Subtitles join a type label and the trimmed
  // target with "~" left as written, but terminal and shortcut commands show the text from their
  // arguments, which is empty for cmd:10. Of the commands, only path and app types have an icon
  // path. An app command accepts arguments when it already has some: cmd:2 does, cmd:3 does not.
  const std::vector<Expected> table = {
      {"cmd:1", "docs", "文件或文件夹 · ~/Documents", "/Users/tester/Documents", "path", false},
      {"cmd:2", "Code", "应用 · /Applications/Code.app", "/Applications/Code.app", "app", true},
      {"cmd:3", "Plain", "应用 · ~", "/Users/tester", "app", false},
      {"cmd:4", "Wiki", "网页搜索 · https://w.example/?q={query}", std::nullopt, "web_search", true},
      {"cmd:5", "Site", "网址 · https://s.example", std::nullopt, "url", false},
      {"cmd:6", "Open with", "用指定应用打开 · /tmp/file.txt", std::nullopt, "open_with", false},
      {"cmd:7", "Prog", "程序 · /usr/bin/env", std::nullopt, "program", true},
      {"cmd:8", "Term", "终端命令 · ls -la", std::nullopt, "terminal", false},
      {"cmd:9", "Short", "快捷指令 · Resize", std::nullopt, "shortcut", true},
      {"cmd:10", "Term2", "终端命令 · ", std::nullopt, "terminal", false},
      {"app:path:/Applications/Loose.app", "Loose", "/Applications/Loose.app", "/Applications/Loose.app", std::nullopt,
       false},
      {"sys:sys.restart", "Restart", "重新启动", std::nullopt, std::nullopt, false},
      {"sys:sys.plain", "Plain item", "系统", std::nullopt, std::nullopt, false},
      {"sc:Resize", "Resize", "快捷指令", std::nullopt, std::nullopt, true},
  };
  for (const Expected& e : table) {
    auto item = index->item(e.key);
    ASSERT_TRUE(item) << e.key;
    EXPECT_EQ(item->title, e.title) << e.key;
    EXPECT_EQ(item->subtitle, e.subtitle) << e.key;
    EXPECT_EQ(item->icon_path, e.icon) << e.key;
    EXPECT_EQ(item->command_type, e.type) << e.key;
    EXPECT_EQ(item->accepts_args, e.accepts_args) << e.key;
    EXPECT_EQ(item->dangerous, e.key == "sys:sys.restart") << e.key;
    EXPECT_EQ(item->alias.has_value(), e.key.starts_with("cmd:")) << e.key;
    // An item fetched by key was not matched against a query, so it has no score.
    EXPECT_EQ(item->score, 0) << e.key;
  }
  // The members come in a fixed order, and absent values are written as null rather than left out.
  EXPECT_EQ(items::items_json({*index->item("sc:Resize")}),
            R"([{"key":"sc:Resize","kind":"shortcut","title":"Resize","subtitle":"快捷指令","alias":null,)"
            R"("icon_path":null,"command_type":null,"accepts_args":true,"dangerous":false,"score":0}])");
}

// The application shares the id "sys.sleep", so only the prefix tells the two apart. A bare id or
// an "app:" key finds no system item.
TEST(UnifiedIndexTest, SystemItemLookupTakesTheWholeKey) {
  Sources s;
  s.system_items = {make_system_item("sys.sleep", "Sleep")};
  s.apps = {make_app("sys.sleep", "Sleepy", "Sleepy")};
  auto index = UnifiedIndex::build(std::move(s));
  ASSERT_TRUE(index->system_item("sys:sys.sleep"));
  EXPECT_EQ(index->system_item("sys:sys.sleep")->title, "Sleep");
  EXPECT_FALSE(index->system_item("sys.sleep"));
  EXPECT_FALSE(index->system_item("app:sys.sleep"));
  EXPECT_FALSE(index->system_item("sys:other"));
}

// build takes the previous index as a second argument. When the sources differ from it only in
// usage, its entries are reused and just the ranking changes.
TEST(UnifiedIndexTest, UsageOnlyRebuildKeepsEntriesAndRanksByTheNewUsage) {
  auto sources = [](std::map<std::string, quorvel_core::CommandUsage> usage) {
    Sources s = numbered_apps(3);
    s.usage = std::move(usage);
    return s;
  };
  auto first = UnifiedIndex::build(sources({}));
  EXPECT_EQ(first->search("tool", 1, std::nullopt)[0].key, "app:com.example.tool1");

  auto second = UnifiedIndex::build(sources({{"app:com.example.tool3", {5, kNow}}}), first);
  EXPECT_TRUE(second->reused_entries());
  EXPECT_EQ(second->search("tool", 1, std::nullopt)[0].key, "app:com.example.tool3");
  EXPECT_EQ(second->search("", 5, std::nullopt)[0].key, "app:com.example.tool3");
  // The earlier index is untouched by the rebuild.
  EXPECT_EQ(first->search("tool", 1, std::nullopt)[0].key, "app:com.example.tool1");

  // Dropping the usage again brings back the order by name, so no usage is carried over from the
  // index passed in.
  auto third = UnifiedIndex::build(sources({}), second);
  EXPECT_EQ(third->search("tool", 1, std::nullopt)[0].key, "app:com.example.tool1");

  // A new shortcut changes the entries, so they are built afresh. "Tool 00" comes first because at
  // equal score the name counts before the kind of source; otherwise the applications would lead.
  Sources changed = sources({});
  changed.shortcuts = {"Tool 00"};
  auto fourth = UnifiedIndex::build(std::move(changed), third);
  EXPECT_FALSE(fourth->reused_entries());
  EXPECT_EQ(fourth->search("tool", 1, std::nullopt)[0].key, "sc:Tool 00");
}

}  // namespace
}  // namespace quorvel_mac_core::search
