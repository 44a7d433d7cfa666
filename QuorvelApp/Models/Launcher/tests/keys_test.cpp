// Field commands, ⌘ keys, activation, the argument bar, confirmations, item actions, paste and drops.
#include <gtest/gtest.h>

#include "support/launcher_fakes.hpp"

namespace quorvel_app::launcher::testing {
namespace {

using nlohmann::json;

// GoogleTest constructs this fixture anew for each test, so recorded calls and scripted replies
// start empty. Within one test they pile up, which is why loops compare a count with one taken
// just before the step.
class KeysTest : public ::testing::Test {
 protected:
  // Builds with the default work queue, then scripts an empty object as the launch reply: a
  // success that names no window to open. A test that needs another queue makes its own Launcher,
  // because the queue is handed over in build().
  void SetUp() override {
    l.build();
    l.engine.replyData("launch", json::object());
  }
  // Shows the panel with these results for the query.
  void results(const std::vector<json>& items, const std::string& query = "q") {
    // The answer is scripted before typing, since type() reports the change to the controller at
    // once and the search it starts needs the reply in place.
    l.answer(items);
    l.controller->show(false);
    l.type(query);
  }
  // back() needs at least one recorded call, so tests that expect none look at
  // callsOf(...).empty() instead.
  json lastParams(const std::string& method) { return l.callsOf(method).back().paramsJson(); }
  Launcher l;
};

// The key is what identifies a row in later requests: launching this one sends "app:com.x" as it
// stands.
const json kApp = itemJson("app:com.x", "app", "X");
// accepts_args is what lets Tab open the argument bar on this row.
const json kEcho = itemJson("cmd:7", "command", "Echo", {{"accepts_args", true}, {"command_type", "program"}});
// The counterpart of kEcho: a command that takes no arguments, so Tab is handled on it without
// opening anything.
const json kTerminal = itemJson("cmd:8", "command", "Top", {{"accepts_args", false}, {"command_type", "terminal"}});
// The dangerous flag puts a confirmation between Return and the launch call.
const json kSleep = itemJson("sys:sleep", "system", "睡眠", {{"dangerous", true}});
// A row that is an offer, not a stored item: Return opens the quick editor without a launch call,
// and the actions menu does not open on it.
const json kCreate = itemJson("create:", "create", "新建命令");

TEST_F(KeysTest, ArrowsMoveWithoutWrapping) {
  results({kApp, kEcho});
  struct Step {
    FieldCommand command;
    int expected;
  };
  // The steps build on each other with two rows: up from 0 stays at 0, down gives 1, a second down
  // stays at 1, and up returns to 0. A wrapping list would give 1 and then 0 at the two edges.
  for (auto s : {Step{FieldCommand::moveUp, 0}, Step{FieldCommand::moveDown, 1}, Step{FieldCommand::moveDown, 1},
                 Step{FieldCommand::moveUp, 0}}) {
    EXPECT_TRUE(l.command(s.command));
    EXPECT_EQ(l.controller->selected(), s.expected);
    // The controller's selection and the row shown by the surface are separate state and must
    // agree after every step, even one that moves nothing.
    EXPECT_EQ(l.surface->selectedRow, s.expected);
  }
  // With no rows the selection still reads 0, so a selection of 0 does not prove that a row
  // exists. The key counts as handled all the same.
  results({});
  EXPECT_TRUE(l.command(FieldCommand::moveDown));
  EXPECT_EQ(l.controller->selected(), 0);
}

TEST_F(KeysTest, RightArrowOpensTheMenuOnlyAtTheEndWithoutRepeatOrComposition) {
  results({kApp}, "xy");
  // The text is two units long, so caret 1 is inside it. False leaves the key to the field, which
  // can then move its caret.
  l.surface->caret = 1;
  EXPECT_FALSE(l.command(FieldCommand::moveRight));
  l.surface->caret = 2;
  // The caret is now at the end, but a held key must not open the menu on arrival there.
  EXPECT_FALSE(l.command(FieldCommand::moveRight, true));
  // Marked text is an input method's unfinished composition, and the arrow belongs to it until it
  // is committed.
  l.surface->markedText = true;
  EXPECT_FALSE(l.command(FieldCommand::moveRight));
  l.surface->markedText = false;
  // With a selection, Right has its usual meaning of collapsing it, so the caret offset alone does
  // not decide.
  l.surface->selectionLength = 1;
  EXPECT_FALSE(l.command(FieldCommand::moveRight));
  l.surface->selectionLength = 0;
  EXPECT_EQ(l.surface->menuCount, 0);
  EXPECT_TRUE(l.command(FieldCommand::moveRight));
  EXPECT_EQ(l.surface->menuCount, 1);
}

TEST_F(KeysTest, EscapeClearsTheTextThenHidesWithSound) {
  results({kApp}, "abc");
  EXPECT_TRUE(l.command(FieldCommand::cancelOperation));
  EXPECT_EQ(l.surface->search, "");
  // Clearing also searches for the empty query, so the list does not keep the results of "abc".
  EXPECT_EQ(l.engine.lastSearch()->first, "");
  EXPECT_TRUE(l.surface->visible);
  // The same key now finds an empty field and takes its second meaning, hiding with the hide cue.
  // Launching, by contrast, hides without a sound.
  EXPECT_TRUE(l.command(FieldCommand::cancelOperation));
  EXPECT_FALSE(l.surface->visible);
  EXPECT_EQ(l.sounds->played.back(), SoundCue::hide);
}

TEST_F(KeysTest, TabOpensTheArgumentBarOnlyForItemsThatTakeArguments) {
  results({kTerminal, kEcho});
  EXPECT_TRUE(l.command(FieldCommand::insertTab));  // a terminal item: swallowed, nothing opens
  EXPECT_FALSE(l.controller->argumentItem());
  // Shift-Tab is handled as well, although there is no argument bar to close.
  EXPECT_TRUE(l.command(FieldCommand::insertBacktab));
  l.command(FieldCommand::moveDown);
  EXPECT_TRUE(l.command(FieldCommand::insertTab));
  // ASSERT stops the test here if no item was taken, since the title and focus checks below depend
  // on it.
  ASSERT_TRUE(l.controller->argumentItem());
  EXPECT_EQ(l.surface->argumentTitle, "Echo");
  EXPECT_TRUE(l.surface->searchHidden);
  EXPECT_EQ(l.surface->focused, Field::arguments);
}

TEST_F(KeysTest, ArgumentBarCommandsTable) {
  results({kEcho}, "echo");
  l.command(FieldCommand::insertTab);
  // These keys are swallowed and leave the bar open, so neither the selection nor the focus can
  // move away from the item being given arguments.
  for (auto c : {FieldCommand::insertTab, FieldCommand::moveUp, FieldCommand::moveDown}) {
    EXPECT_TRUE(l.command(c));
    EXPECT_TRUE(l.controller->argumentItem());
  }
  // Right goes to the argument field, where it moves the caret; the actions menu has no part in
  // this mode.
  EXPECT_FALSE(l.command(FieldCommand::moveRight));
  EXPECT_TRUE(l.command(FieldCommand::insertBacktab));
  EXPECT_FALSE(l.controller->argumentItem());
  EXPECT_FALSE(l.surface->searchHidden);
  EXPECT_EQ(l.surface->focused, Field::search);
  // The caret comes back at the end of "echo", offset 4, so typing goes on where it stopped.
  EXPECT_EQ(l.surface->caret, 4u);
  l.command(FieldCommand::insertTab);
  // Escape in the bar closes just the bar. The query and the panel stay, and clearing or hiding
  // takes further presses.
  EXPECT_TRUE(l.command(FieldCommand::cancelOperation));
  EXPECT_FALSE(l.controller->argumentItem());
  EXPECT_TRUE(l.surface->visible);
}

TEST_F(KeysTest, ReturnInTheArgumentBarLaunchesWithOneArgument) {
  // The field's text is sent as exactly one argument, neither split nor trimmed: the double space
  // and the final space survive, and an empty field sends one empty string, not an empty list.
  for (std::string typed : {std::string(""), std::string("hello  big world ")}) {
    // Each pass shows the panel again, because the launch in the pass before hid it.
    results({kEcho}, "echo");
    l.command(FieldCommand::insertTab);
    l.surface->args = typed;
    EXPECT_TRUE(l.command(FieldCommand::insertNewline));
    EXPECT_EQ(lastParams("launch"), (json{{"args", {typed}}, {"key", "cmd:7"}, {"query", "echo"}}));
    EXPECT_FALSE(l.surface->visible);
    EXPECT_FALSE(l.controller->argumentItem());
  }
}

TEST_F(KeysTest, TypingInTheArgumentFieldDoesNotSearch) {
  results({kEcho});
  // List updates stand in for searches here. The count is taken before the bar opens, so opening
  // it must not refresh the list either.
  const auto searches = l.surface->updates;
  l.command(FieldCommand::insertTab);
  l.controller->textChanged(Field::arguments);
  EXPECT_EQ(l.surface->updates, searches);
}

TEST_F(KeysTest, ReturnLaunchesAndHides) {
  results({kApp}, "x ");
  EXPECT_TRUE(l.command(FieldCommand::insertNewline));
  // The query goes out as typed, with its final space, while the create offer trims it. Without
  // the bar, args is an empty array.
  EXPECT_EQ(lastParams("launch"), (json{{"args", json::array()}, {"key", "app:com.x"}, {"query", "x "}}));
  EXPECT_FALSE(l.surface->visible);
  EXPECT_TRUE(l.sounds->played.empty());
}

TEST_F(KeysTest, AFailedLaunchKeepsThePanelWithTheMessage) {
  results({kApp});
  // The engine's message is shown word for word, and the panel stays so that it can be read.
  l.engine.replyError("launch", "io", "无法打开“X.app”");
  l.command(FieldCommand::insertNewline);
  EXPECT_TRUE(l.surface->visible);
  EXPECT_EQ(l.surface->infoBar, "无法打开“X.app”");
  l.engine.reply("launch", "{\"ok\":true,\"data\":[1]}");  // a reply that does not decode
  l.command(FieldCommand::insertNewline);
  // The data is an array where an object is expected, so there is no engine message to show and a
  // fixed text takes its place.
  EXPECT_EQ(l.surface->infoBar, "无法打开");
}

TEST_F(KeysTest, LaunchRepliesNamingWindowsOpenThem) {
  struct Case {
    std::string internal;
    std::optional<AppWindow> route;
  };
  for (const auto& c : {Case{"settings", AppWindow::settings}, Case{"manager", AppWindow::manager},
                        Case{"new_command", AppWindow::quickEditor}, Case{"nonsense", std::nullopt}}) {
    results({kApp});
    l.engine.replyData("launch", {{"internal", c.internal}});
    // Windows from earlier cases stay in the list, so each case checks for one more than before.
    const auto before = l.routes().size();
    l.command(FieldCommand::insertNewline);
    if (c.route) {
      ASSERT_EQ(l.routes().size(), before + 1) << c.internal;
      EXPECT_EQ(l.routes().back(), *c.route);
      EXPECT_FALSE(l.surface->visible);
    } else {
      // A name outside the known set opens nothing, leaves the panel up and logs a warning, where
      // an ordinary success would have hidden the panel.
      EXPECT_EQ(l.routes().size(), before);
      EXPECT_TRUE(l.surface->visible);
      EXPECT_TRUE(l.sink->contains(LogLevel::warn, "unknown internal window"));
    }
  }
  // Index 2 is the window of the third case, "new_command"; the settings and manager windows were
  // built first, and the unknown name built none.
  const auto& request = std::get<QuickEditorRequest>(l.factory->built[2]->request);
  EXPECT_EQ(request.kind, QuickEditorRequest::Kind::newCommand);
  EXPECT_EQ(request.text, "");
}

TEST_F(KeysTest, ALaunchStillRunningHidesThePanelAndAFailureBringsItBack) {
  // The held queue keeps the launch from finishing until runAll(), which makes the time between
  // Return and the reply observable. It has to be set before build() copies it into the
  // controller's dependencies.
  auto held = std::make_shared<HeldWorkQueue>();
  Launcher slow;
  slow.work = held;
  slow.build();
  slow.answer({kApp});
  slow.controller->show(false);
  slow.type("x");
  slow.engine.replyError("launch", "io", "打开超时");
  slow.command(FieldCommand::insertNewline);
  EXPECT_FALSE(slow.surface->visible);  // hidden while the open tool still works
  // The order matters: the held work has to run first to put its result on the main queue, which
  // then delivers it to the controller.
  held->runAll();
  slow.mainQueue->runAll();
  EXPECT_TRUE(slow.surface->visible);
  EXPECT_EQ(slow.surface->infoBar, "打开超时");
}

// A reveal the file manager cannot do is told like a launch's failure: in the info bar, the panel brought back
// when it had hidden meanwhile; a late reveal that worked leaves the panel hidden.
TEST_F(KeysTest, ARevealStillRunningHidesThePanelAndAFailureBringsItBack) {
  auto held = std::make_shared<HeldWorkQueue>();
  Launcher slow;
  slow.work = held;
  slow.build();
  slow.answer({itemJson("path:/srv/x", "path", "x")});
  slow.controller->show(false);
  slow.type("/srv/x");
  slow.engine.replyError("reveal", "io", "无法打开“x”");
  // In this table of keys "\r" is Return with the command key, which reveals the item where plain
  // Return would launch it.
  EXPECT_TRUE(slow.cmd("\r"));
  EXPECT_FALSE(slow.surface->visible);
  held->runAll();
  slow.mainQueue->runAll();
  EXPECT_TRUE(slow.surface->visible);
  EXPECT_EQ(slow.surface->infoBar, "无法打开“x”");
  // Coming back after the failure keeps the query, so the user can retry without typing it again.
  EXPECT_EQ(slow.surface->search, "/srv/x");

  // The failure brought the panel back, so the same row can be revealed again. This time the late
  // reply is a success and must not show the panel a second time.
  slow.engine.replyOk("reveal");
  slow.cmd("\r");
  held->runAll();
  slow.mainQueue->runAll();
  EXPECT_FALSE(slow.surface->visible);
  EXPECT_EQ(slow.callsOf("reveal").size(), 2u);
}

TEST_F(KeysTest, ALateSuccessChangesNothingAndALateWindowOpens) {
  auto held = std::make_shared<HeldWorkQueue>();
  Launcher slow;
  slow.work = held;
  slow.build();
  slow.answer({kApp});
  slow.controller->show(false);
  slow.type("x");
  slow.engine.replyData("launch", json::object());
  slow.command(FieldCommand::insertNewline);
  held->runAll();
  slow.mainQueue->runAll();
  EXPECT_FALSE(slow.surface->visible);
  // The panel is already hidden when this reply arrives, yet a window it names must still open.
  // Only a plain success has no late effect.
  slow.engine.replyData("launch", {{"internal", "settings"}});
  slow.controller->show(false);
  slow.command(FieldCommand::insertNewline);
  held->runAll();
  slow.mainQueue->runAll();
  EXPECT_EQ(slow.routes(), (std::vector<AppWindow>{AppWindow::settings}));
}

TEST_F(KeysTest, DangerousItemsAreConfirmedFirst) {
  results({kSleep});
  l.command(FieldCommand::insertNewline);
  ASSERT_EQ(l.alerts->shown.size(), 1u);
  EXPECT_EQ(l.alerts->shown[0].message, "确定要「睡眠」吗？");
  EXPECT_EQ(l.alerts->shown[0].informative, "这个操作会打断你当前的工作。");
  EXPECT_EQ(l.alerts->shown[0].primary, "执行");
  EXPECT_EQ(l.alerts->shown[0].cancel, "取消");
  // While the confirmation is up it counts as an open menu, and the answer ends that state.
  EXPECT_TRUE(l.controller->menuOpen());
  EXPECT_TRUE(l.callsOf("launch").empty());
  // Imitates the alert taking the keyboard, so the check below proves that cancelling puts the
  // focus back and not that it never left.
  l.surface->focused = std::nullopt;
  l.alerts->answer(false);
  EXPECT_FALSE(l.controller->menuOpen());
  EXPECT_TRUE(l.callsOf("launch").empty());
  EXPECT_EQ(l.surface->focused, Field::search);

  // A cancelled confirmation is not remembered: Return asks again, and only the answer to this
  // second alert sends the launch.
  l.command(FieldCommand::insertNewline);
  l.alerts->answer(true);
  EXPECT_EQ(l.callsOf("launch").size(), 1u);
  EXPECT_FALSE(l.surface->visible);
}

TEST_F(KeysTest, AConfirmedLaunchThatFailsGivesTheKeyboardBackToTheField) {
  results({kSleep});
  l.engine.replyError("launch", "io", "无法睡眠");
  l.command(FieldCommand::insertNewline);
  l.surface->focused = std::nullopt;  // the confirmation took the keyboard
  l.surface->key = false;
  // The panel is visible all along but no longer key, so one more present() is expected: showing
  // the message alone would leave the user unable to type.
  const int presented = l.surface->presentCount;
  l.alerts->answer(true);
  ASSERT_EQ(l.callsOf("launch").size(), 1u);
  EXPECT_TRUE(l.surface->visible);
  EXPECT_EQ(l.surface->infoBar, "无法睡眠");
  EXPECT_EQ(l.surface->presentCount, presented + 1);
  EXPECT_TRUE(l.surface->key);
  EXPECT_EQ(l.surface->focused, Field::search);
}

TEST_F(KeysTest, TheCreateOfferOpensTheQuickEditorWithTheTrimmedQuery) {
  results({kCreate}, " \tmy tool\u3000 ");
  // The query is padded with a space, a tab and an ideographic space (U+3000). All of them go from
  // the ends, while the space inside "my tool" stays.
  l.command(FieldCommand::insertNewline);
  ASSERT_EQ(l.routes(), (std::vector<AppWindow>{AppWindow::quickEditor}));
  const auto& request = std::get<QuickEditorRequest>(l.factory->built[0]->request);
  EXPECT_EQ(request.text, "my tool");
  EXPECT_FALSE(l.surface->visible);
  EXPECT_TRUE(l.callsOf("launch").empty());
}

TEST_F(KeysTest, CommandKeysTable) {
  struct Case {
    std::string key;
    // False stands for a further modifier held along with the command key; then "w" is neither
    // handled nor hides the panel.
    bool exactly;
    // Handled and effective are different things: "3" is handled with two rows, though it selects
    // and launches nothing.
    bool handled;
    std::optional<AppWindow> route;
    bool visibleAfter;
  };
  const std::vector<Case> cases{
      {"w", true, true, std::nullopt, false},
      {"w", false, false, std::nullopt, true},  // ⌘⇧W is not the launcher's
      {",", true, true, AppWindow::settings, false},
      {"l", true, true, AppWindow::manager, false},
      {"n", true, true, AppWindow::quickEditor, false},
      {"3", true, true, std::nullopt, true},  // two rows: swallowed, nothing happens
      {"z", true, false, std::nullopt, true},
      {"", true, false, std::nullopt, true},
  };
  for (const auto& c : cases) {
    // Set up again for every case, since several of these keys hide the panel.
    results({kApp, kEcho});
    const auto before = l.routes().size();
    EXPECT_EQ(l.cmd(c.key, c.exactly), c.handled) << c.key;
    EXPECT_EQ(l.surface->visible, c.visibleAfter) << c.key;
    if (c.route) {
      ASSERT_EQ(l.routes().size(), before + 1) << c.key;
      EXPECT_EQ(l.routes().back(), *c.route);
    } else {
      EXPECT_EQ(l.routes().size(), before) << c.key;
    }
  }
  EXPECT_TRUE(l.callsOf("launch").empty());
}

TEST_F(KeysTest, DigitKeysSelectAndActivate) {
  results({kApp, kEcho});
  // Digits count from one, so "2" is row index 1, the Echo command, and it is launched without a
  // further Return.
  EXPECT_TRUE(l.cmd("2"));
  EXPECT_EQ(l.surface->selectedRow, 1);
  EXPECT_EQ(lastParams("launch")["key"], "cmd:7");
}

TEST_F(KeysTest, WindowKeysWithoutARouterAreNotHandled) {
  results({kApp});
  // The controller must notice that the router is gone, so this relies on the fixture's pointer
  // being the one that keeps it alive.
  l.router.reset();
  EXPECT_FALSE(l.cmd(","));
  EXPECT_FALSE(l.cmd("l"));
  // Unlike the two keys above, "n" is still reported as handled without a router, but the panel
  // stays up.
  EXPECT_TRUE(l.cmd("n"));
  EXPECT_TRUE(l.surface->visible);
}

TEST_F(KeysTest, WhileTheArgumentBarIsOpenOnlySomeKeysWork) {
  results({kEcho});
  l.command(FieldCommand::insertTab);
  // These keys act on result rows, which are out of reach while arguments are typed, so they are
  // passed on.
  for (std::string k : {"1", "k", "e", "t"}) EXPECT_FALSE(l.cmd(k)) << k;
  // Copy and paste turn to the argument field instead of the item or the search text.
  EXPECT_TRUE(l.cmd("c"));
  EXPECT_EQ(l.surface->copied, (std::vector<Field>{Field::arguments}));
  l.pasteSource->string = "abc";
  EXPECT_TRUE(l.cmd("v"));
  EXPECT_EQ(l.surface->args, "abc");
  EXPECT_TRUE(l.cmd(","));
  EXPECT_EQ(l.routes(), (std::vector<AppWindow>{AppWindow::settings}));
}

TEST_F(KeysTest, CopyCopiesTheSelectedTextOrTheItemsText) {
  results({kApp}, "safari");
  // A text selection takes priority: the field copies it and the engine is not asked.
  l.surface->selectionLength = 2;
  EXPECT_TRUE(l.cmd("c"));
  EXPECT_EQ(l.surface->copied, (std::vector<Field>{Field::search}));
  EXPECT_TRUE(l.callsOf("item.copy_text").empty());

  l.surface->selectionLength = 0;
  // Without a selection the engine supplies the text for the item. It lands in clipboard, a
  // different fake from pasteSource, so reading and writing cannot be mixed up unnoticed.
  l.engine.replyData("item.copy_text", {{"text", "/Applications/X.app"}});
  EXPECT_TRUE(l.cmd("c"));
  EXPECT_EQ(lastParams("item.copy_text"), (json{{"key", "app:com.x"}}));
  EXPECT_EQ(l.clipboard->string, "/Applications/X.app");
  EXPECT_EQ(l.surface->toast, "已复制");
  EXPECT_TRUE(l.surface->visible);

  // A successful reply with null data has no text to copy, so it is reported as an error.
  l.engine.replyNull("item.copy_text");
  l.cmd("c");
  EXPECT_EQ(l.surface->infoBar, "引擎没有返回结果");
}

TEST_F(KeysTest, RevealAndTerminal) {
  const json folder = itemJson("cmd:9", "command", "Proj", {{"command_type", "path"}});
  // Row 0 has no terminal action and row 1 has one, so the same key can be tried on both with a
  // single move down.
  results({kEcho, folder});
  l.engine.replyOk("reveal");
  l.engine.replyOk("item.open_in_terminal");
  EXPECT_TRUE(l.cmd("t"));  // a program command has no terminal action
  EXPECT_TRUE(l.callsOf("item.open_in_terminal").empty());
  EXPECT_TRUE(l.surface->visible);
  l.command(FieldCommand::moveDown);
  l.cmd("t");
  EXPECT_EQ(lastParams("item.open_in_terminal"), (json{{"key", "cmd:9"}}));
  EXPECT_FALSE(l.surface->visible);

  results({kApp});
  // A failed reveal leaves the panel up with the engine's message; the success that follows hides
  // it.
  l.engine.replyError("reveal", "not_found", "找不到“X.app”");
  EXPECT_TRUE(l.cmd("\r"));
  EXPECT_EQ(l.surface->infoBar, "找不到“X.app”");
  l.engine.replyOk("reveal");
  l.cmd("\r");
  EXPECT_FALSE(l.surface->visible);
}

TEST_F(KeysTest, EditOpensTheRightQuickEditor) {
  struct Case {
    json item;
    std::optional<QuickEditorRequest> request;
  };
  // Apps, paths and system items are edited through an alias on their whole key, commands through
  // the number in the key: "cmd:42" gives 42 and "cmd:x:-5:" gives -5. A command key without a
  // number, the launcher's own system items and shortcuts open nothing.
  const std::vector<Case> cases{
      {kApp, QuickEditorRequest::alias("app:com.x")},
      {itemJson("path:/tmp/a", "path", "a"), QuickEditorRequest::alias("path:/tmp/a")},
      {itemJson("sys:lock", "system", "锁屏"), QuickEditorRequest::alias("sys:lock")},
      {itemJson("cmd:42", "command", "C"), QuickEditorRequest::edit(42)},
      {itemJson("cmd:x:-5:", "command", "C"), QuickEditorRequest::edit(-5)},
      {itemJson("cmd:abc", "command", "C"), std::nullopt},
      {itemJson("sys:quorvel.settings", "system", "设置"), std::nullopt},
      {itemJson("shortcut:a", "shortcut", "A"), std::nullopt},
  };
  for (const auto& c : cases) {
    results({c.item});
    const auto before = l.factory->built.size();
    // The key is handled in every case, even when no editor opens.
    EXPECT_TRUE(l.cmd("e"));
    if (!c.request) {
      EXPECT_EQ(l.factory->built.size(), before) << c.item;
      continue;
    }
    ASSERT_EQ(l.factory->built.size(), before + 1) << c.item;
    const auto& r = std::get<QuickEditorRequest>(l.factory->built.back()->request);
    EXPECT_EQ(r.kind, c.request->kind);
    EXPECT_EQ(r.text, c.request->text);
    EXPECT_EQ(r.commandId, c.request->commandId);
  }
}

TEST_F(KeysTest, ActionsMenuDeliversTheChoiceLater) {
  // The running list holds bundle identifiers, so "com.x" has to be matched with the key
  // "app:com.x"; the quit request below uses the whole key again.
  l.running->running = {"com.x"};
  results({kApp});
  l.surface->menuChoice = ItemAction::hide;
  l.engine.replyOk("items.hide");
  EXPECT_TRUE(l.cmd("k"));
  EXPECT_EQ(l.surface->menuRow, 0);
  EXPECT_EQ(l.surface->menuEntries.size(), 6u);  // running: quit offered
  EXPECT_FALSE(l.controller->menuOpen());
  // The choice is only queued at this point. It is carried out from the main queue, after the menu
  // has returned and menuOpen() is false again.
  EXPECT_TRUE(l.callsOf("items.hide").empty());
  l.mainQueue->runAll();
  EXPECT_EQ(lastParams("items.hide"), (json{{"key", "app:com.x"}}));
  EXPECT_EQ(l.surface->toast, "已隐藏，可在设置 › 应用中恢复");

  // Quit goes to the running-apps port and hides the panel, whereas hiding an item kept it up to
  // show the toast.
  l.surface->menuChoice = ItemAction::quit;
  l.cmd("k");
  l.mainQueue->runAll();
  EXPECT_EQ(l.running->quits, (std::vector<std::string>{"app:com.x"}));
  EXPECT_FALSE(l.surface->visible);
}

TEST_F(KeysTest, ActionsMenuClosedWithoutChoiceSendsNothingAndTheHintOpensItLater) {
  results({kApp});
  l.controller->actionHintPressed();
  // Pressing the hint only queues the menu, so nothing opens until the main queue runs.
  EXPECT_EQ(l.surface->menuCount, 0);
  l.mainQueue->runAll();
  EXPECT_EQ(l.surface->menuCount, 1);
  // The fake returned no choice, and a menu closed that way must not queue any follow-up.
  EXPECT_EQ(l.mainQueue->pending(), 0u);
  results({kCreate});
  l.cmd("k");
  EXPECT_EQ(l.surface->menuCount, 1);  // no current item
}

TEST_F(KeysTest, OpenFromTheMenuConfirmsDangerousItems) {
  results({kSleep});
  l.surface->menuChoice = ItemAction::open;
  l.cmd("k");
  // Runs the queued choice. Open then takes the same route as Return, so the menu is no way past
  // the confirmation.
  l.mainQueue->runAll();
  ASSERT_EQ(l.alerts->shown.size(), 1u);
  l.alerts->answer(true);
  EXPECT_EQ(lastParams("launch")["key"], "sys:sleep");
}

TEST_F(KeysTest, PasteInsertsOneCleanLineOrTheFirstFilePath) {
  results({kApp}, "");
  l.surface->focused = Field::search;
  // Line breaks and the blanks around them shrink to single spaces, and the search runs on the
  // joined text.
  l.pasteSource->string = "word\n\n  second word  ";
  EXPECT_TRUE(l.cmd("v"));
  EXPECT_EQ(l.surface->search, "word second word");
  EXPECT_EQ(l.engine.lastSearch()->first, "word second word");

  // Sets the text behind the controller's back and leaves the caret at 16. The fake limits offsets
  // to the text's end, so the next paste starts at 0.
  l.surface->search.clear();
  // File paths win over the string still on the pasteboard. Only the first is used, with its space
  // intact.
  l.pasteSource->paths = {"/home/u/My File.txt", "/tmp/b"};
  l.cmd("v");
  EXPECT_EQ(l.surface->search, "/home/u/My File.txt");

  l.surface->search.clear();
  l.pasteSource->paths.clear();
  // 1500 characters are cut to 1024, one byte each here.
  l.pasteSource->string = std::string(1500, 'a');
  l.cmd("v");
  EXPECT_EQ(l.surface->search.size(), 1024u);

  l.pasteSource->string.reset();
  EXPECT_TRUE(l.cmd("v"));  // nothing to paste: still handled
  // During composition, and below when no field has the focus, paste is not handled and the search
  // text is not touched.
  l.surface->markedText = true;
  EXPECT_FALSE(l.cmd("v"));
  l.surface->markedText = false;
  l.surface->focused.reset();
  EXPECT_FALSE(l.cmd("v"));
}

TEST_F(KeysTest, DroppedFilesGoToTheReviewAndAFailureComesBackInTheInfoBar) {
  results({kApp});
  l.engine.replyData("review.open", {{"session", 1}});
  l.controller->dropped({"/tmp/a", "/tmp/b"});
  // All dropped paths travel in one request, in order, marked with the source "drop".
  EXPECT_EQ(lastParams("review.open"), (json{{"paths", {"/tmp/a", "/tmp/b"}}, {"source", "drop"}}));
  EXPECT_FALSE(l.surface->visible);
  EXPECT_EQ(l.routes(), (std::vector<AppWindow>{AppWindow::review}));

  l.engine.replyError("review.open", "invalid", "没有可以添加的项目");
  l.controller->dropped({"/tmp/c"});
  // The first drop hid the panel, so the failure has to bring it back for its message to be seen.
  EXPECT_TRUE(l.surface->visible);
  EXPECT_EQ(l.surface->infoBar, "没有可以添加的项目");

  l.router.reset();
  l.controller->hide(false);
  l.controller->dropped({"/tmp/d"});
  // Still the two calls from before: without a router to show the review, the drop does not reach
  // the engine.
  EXPECT_EQ(l.callsOf("review.open").size(), 2u);
}

}  // namespace
}  // namespace quorvel_app::launcher::testing
