// Showing, placing, searching and hiding, over the fake engine and a recording panel.
#include <fstream>

#include <gtest/gtest.h>

#include "support/launcher_fakes.hpp"

namespace quorvel_app::launcher::testing {
namespace {

using nlohmann::json;

// Items with distinct keys, app:com.x0 up to app:com.x(n-1), so no two rows count as the same
// item.
std::vector<json> apps(int n) {
  std::vector<json> out;
  for (int i = 0; i < n; ++i)
    out.push_back(itemJson("app:com.x" + std::to_string(i), "app", "App " + std::to_string(i)));
  return out;
}

// Each test gets a launcher of its own, built in SetUp; settings changed in a test body apply from
// the next show or search on.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { l.build(); }
  Launcher l;
};

TEST_F(LauncherTest, EveryKeystrokeSearchesAtOnceAndResetsTheSelection) {
  l.answer(apps(3));
  l.type("ap");
  ASSERT_TRUE(l.engine.lastSearch());
  // The engine is asked for 50 results whatever number of rows is shown; the limit of 8 goes to
  // the list separately, as listMax.
  EXPECT_EQ(*l.engine.lastSearch(), (std::pair<std::string, std::uint32_t>{"ap", 50}));
  EXPECT_EQ(l.controller->items().size(), 3u);
  EXPECT_EQ(l.surface->listItems.size(), 3u);
  EXPECT_EQ(l.surface->listMax, 8);
  l.command(FieldCommand::moveDown);
  EXPECT_EQ(l.controller->selected(), 1);
  // Typing puts the selection back on the first row, unlike a plain refreshResults, which keeps it
  // where it can.
  l.type("app");
  EXPECT_EQ(l.controller->selected(), 0);
  EXPECT_EQ(l.surface->displayCount, 2);
  EXPECT_EQ(l.perfEvents(), (std::vector<std::string>{"rendered", "rendered"}));
}

TEST_F(LauncherTest, VisibleRowsAndHeightFollowMaxResults) {
  l.answer(apps(30));
  l.type("a");
  EXPECT_EQ(l.controller->visibleCount(), 8);
  // Eight rows: 56 for the field, 1 for the separator, 8 × 54 for the rows, 7 × 4 between them and
  // 8 below make 525.
  EXPECT_DOUBLE_EQ(l.surface->layout.height, 525);
  EXPECT_DOUBLE_EQ(l.surface->frameValue.height, 525);
  l.settings->value.maxResults = 50;
  l.answer(apps(60));
  l.type("b");
  EXPECT_EQ(l.controller->visibleCount(), 50);
  l.answer({});
  l.type("c");
  // Without results only the 56-high search field remains.
  EXPECT_DOUBLE_EQ(l.surface->layout.height, 56);
  EXPECT_TRUE(l.surface->layout.separatorHidden);
}

TEST_F(LauncherTest, SelectionIsClampedToTheNewAnswer) {
  l.answer(apps(8));
  l.type("a");
  // Seven steps from row 0 reach row 7, the last of eight, so the shorter answers below have
  // something to clamp.
  for (int i = 0; i < 7; ++i) l.command(FieldCommand::moveDown);
  EXPECT_EQ(l.controller->selected(), 7);
  l.answer(apps(3));
  l.controller->refreshResults();
  EXPECT_EQ(l.controller->selected(), 2);
  l.answer({});
  l.controller->refreshResults();
  EXPECT_EQ(l.controller->selected(), 0);
}

TEST_F(LauncherTest, AFailedSearchShowsNothingAndNoMessage) {
  // Three ways to fail: text that isn't JSON, no reply at all, and valid JSON whose key has the
  // wrong type.
  for (std::optional<std::string> reply : {std::optional<std::string>("not json"), std::optional<std::string>(),
                                           std::optional<std::string>("[{\"key\":1}]")}) {
    l.engine.setSearchReply(reply);
    l.type("x");
    EXPECT_TRUE(l.controller->items().empty());
    EXPECT_FALSE(l.surface->infoBar);
  }
  l.answer(apps(2));
  // The two apps are still on offer, so the empty list can only come from the closed engine.
  l.engineHandle->close();
  l.type("y");
  EXPECT_TRUE(l.controller->items().empty());
}

TEST_F(LauncherTest, ShowPlaysTheCueSearchesPlacesFadesAndRecordsShown) {
  l.answer(apps(8));
  // "shown" is recorded only for a show that follows a hot key mark, so without this line the list
  // of events below would lack it.
  l.perf.mark("hotkey");
  l.controller->show(true);
  EXPECT_TRUE(l.surface->visible);
  EXPECT_EQ(l.surface->focused, Field::search);
  EXPECT_EQ(l.sounds->played, (std::vector<SoundCue>{SoundCue::show}));
  // The height of 525 shows that the search ran before the panel was placed. The top edge is
  // 131.25 + 525 = 656.25, as in the placement table of the geometry tests.
  EXPECT_EQ(l.surface->frameValue, (Rect{380, 131.25, 680, 525}));
  EXPECT_EQ(l.surface->alpha, 1);
  EXPECT_EQ(l.surface->fadeSeconds, (std::vector<double>{0.12}));
  // The fake surface doesn't end a fade by itself; "faded" is recorded when the test calls this.
  l.surface->fadeDone();
  EXPECT_EQ(l.perfEvents(), (std::vector<std::string>{"shown", "faded"}));

  l.controller->show(true);  // already visible: no sound, fades again
  EXPECT_EQ(l.sounds->played.size(), 1u);
  EXPECT_EQ(l.surface->fadeSeconds.size(), 2u);
}

TEST_F(LauncherTest, EveryLayoutOfATranslucentPanelRecordsItsTint) {
  l.answer(apps(1));
  l.controller->show(false);
  EXPECT_EQ(l.perfEvents(), (std::vector<std::string>{}));  // opaque background: no tint

  // Setting a tint stands in for a translucent background; layoutPanel is then called directly to
  // get a single layout.
  l.surface->tint = TintGeometry{111, 111, 0};
  l.controller->layoutPanel();
  // The raw file is read because perfEvents gives only event names, and here the recorded geometry
  // matters.
  std::ifstream in(l.perfPath);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const auto record = nlohmann::json::parse(line);
  EXPECT_EQ(record.at("event"), "layout");
  EXPECT_TRUE(record.contains("ms"));
  EXPECT_EQ(record.at("panel_h"), 111);
  EXPECT_EQ(record.at("tint_h"), 111);
  EXPECT_EQ(record.at("tint_y"), 0);
}

TEST_F(LauncherTest, ReducedMotionAndAnInputSwitchShowWithoutFade) {
  // Reduced motion alone suppresses the fade; the second half turns it off again, so there the
  // input switch must be the cause.
  l.surface->reducedMotion = true;
  l.controller->show(false);
  EXPECT_TRUE(l.sounds->played.empty());
  EXPECT_TRUE(l.surface->fadeSeconds.empty());
  l.controller->hide(false);

  l.surface->reducedMotion = false;
  l.settings->value.switchToAsciiInput = true;
  l.switcherNeeded = true;
  l.perf.mark("hotkey");
  l.controller->show(true);
  EXPECT_TRUE(l.surface->fadeSeconds.empty());
  EXPECT_EQ(l.switcherLog, (std::vector<std::string>{"switch"}));
  // With a switch "switched" follows "shown", and no "faded" appears.
  EXPECT_EQ(l.perfEvents(), (std::vector<std::string>{"shown", "switched"}));
  l.controller->hide(true);
  EXPECT_EQ(l.switcherLog, (std::vector<std::string>{"switch", "restore"}));
  // One switcher in all: the first show, before the setting was turned on, made none.
  EXPECT_EQ(l.switchersMade, 1);
}

// "shown" times the show a hot key asked for: the app bringing the panel back by itself (a failed launch does)
// measures from neither the hot key that showed the panel before nor the one that hid it.
TEST_F(LauncherTest, OnlyAShowTheHotKeyAskedForRecordsShown) {
  l.surface->reducedMotion = true;  // no fade to record
  l.perf.mark("hotkey");
  l.controller->show(true);
  l.controller->hide(false);
  l.controller->show(false);  // by the app
  l.perf.mark("hotkey");      // the press that hides the visible panel
  l.controller->hide(true);
  l.controller->show(false);  // by the app
  l.controller->hide(false);
  l.perf.mark("hotkey");
  l.controller->show(true);
  // The first and the last show account for both entries. If hiding left the second mark in place,
  // the show after it would add a third.
  EXPECT_EQ(l.perfEvents(), (std::vector<std::string>{"shown", "shown"}));
}

TEST_F(LauncherTest, HideClosesEverythingThatMustNotSurvive) {
  // accepts_args is needed for Tab to open the argument bar further down.
  l.answer({itemJson("cmd:1", "command", "Echo", {{"accepts_args", true}})});
  l.controller->show(true);
  l.type("echo");
  l.controller->showInfo("坏了");
  l.controller->showToast("已复制");
  l.command(FieldCommand::insertTab);
  ASSERT_TRUE(l.controller->argumentItem());
  l.controller->hide(true);
  EXPECT_FALSE(l.surface->visible);
  EXPECT_EQ(l.sounds->played.back(), SoundCue::hide);
  EXPECT_FALSE(l.controller->argumentItem());
  EXPECT_FALSE(l.surface->argumentTitle);
  EXPECT_FALSE(l.surface->infoBar);
  EXPECT_FALSE(l.surface->toast);
  EXPECT_EQ(l.surface->search, "echo");  // the query survives unless clearOnHide

  l.controller->hide(true);  // hidden: nothing at all
  // The count stays at 1, so the second hide never reached the surface.
  EXPECT_EQ(l.surface->orderOutCount, 1);

  l.settings->value.clearOnHide = true;
  l.controller->show(false);
  // The update count is taken after the show, so any change below comes from the hide.
  const int updates = l.surface->updates;
  l.controller->hide(false);
  EXPECT_EQ(l.surface->search, "");
  EXPECT_EQ(l.surface->updates, updates);  // not searched again until the next show
}

TEST_F(LauncherTest, ShowWithQueryReplacesTextAndPutsTheCaretAtTheEnd) {
  l.controller->show(false);
  l.type("wx");
  // Spelled out as std::string because a bare literal would convert to bool and pick the other
  // overload.
  l.controller->show(std::string("音乐"));
  EXPECT_EQ(l.surface->search, "音乐");
  EXPECT_EQ(l.engine.lastSearch()->first, "音乐");
  // The caret counts UTF-16 units, not bytes: the two characters take six bytes in UTF-8 but give
  // a caret of 2.
  EXPECT_EQ(l.surface->caret, 2u);
  EXPECT_EQ(l.surface->selectionLength, 0u);
  EXPECT_EQ(l.sounds->played.size(), 0u);  // it was visible already
}

// The query survives a hide; the next show hands it back selected, so what the user types next replaces it.
TEST_F(LauncherTest, AShowSelectsTheKeptQuery) {
  l.answer({itemJson("cmd:1", "command", "微信")});
  l.controller->show(true);
  l.type("wx");
  l.controller->hide(false);
  l.controller->show(true);
  EXPECT_EQ(l.surface->search, "wx");
  EXPECT_EQ(l.surface->caret, 0u);
  EXPECT_EQ(l.surface->selectionLength, 2u);
  EXPECT_EQ(l.surface->focused, Field::search);

  // → with the query selected is the field's (it leaves the caret at the end), not the actions menu's.
  EXPECT_FALSE(l.command(FieldCommand::moveRight));
  EXPECT_EQ(l.surface->menuCount, 0);

  // Text put in by the panel goes in place of the selection, as typing does.
  l.pasteSource->string = "weixin";
  EXPECT_TRUE(l.cmd("v"));
  EXPECT_EQ(l.surface->search, "weixin");
  EXPECT_EQ(l.engine.lastSearch()->first, "weixin");
}

// Only a show selects: the keyboard taken back within the half second leaves what was typed since as it is.
TEST_F(LauncherTest, TakingTheKeyboardBackSelectsNothing) {
  l.controller->show(false);
  l.type("w");
  l.surface->key = false;
  // Taking the keyboard back is put on the main queue, so nothing happens until runAll. The two
  // presents are the show and this one.
  l.controller->lostKey();
  l.mainQueue->runAll();
  EXPECT_EQ(l.surface->presentCount, 2);
  EXPECT_EQ(l.surface->caret, 1u);
  EXPECT_EQ(l.surface->selectionLength, 0u);
}

TEST_F(LauncherTest, InfoBarAddsToTheHeightAndTypingClearsIt) {
  l.answer(apps(1));
  l.controller->show(false);
  l.controller->showInfo("无法打开");
  EXPECT_EQ(l.surface->infoBar, "无法打开");
  // In order: field, separator, gap, info bar, one row and bottom margin, 163 in all.
  EXPECT_DOUBLE_EQ(l.surface->layout.height, 56 + 1 + 8 + 36 + 54 + 8);
  l.type("x");
  EXPECT_FALSE(l.surface->infoBar);
  // The bar takes its gap of 8 along with its 36: 163 - 44 = 119.
  EXPECT_DOUBLE_EQ(l.surface->layout.height, 119);
}

TEST_F(LauncherTest, UnavailableNoticeComesBackOnEveryShow) {
  l.controller->setCommandsUnavailable(true);
  l.controller->show(false);
  const std::string notice = "命令库无法打开，命令暂时不可用。可以在 设置 › 数据 中从备份恢复。";
  EXPECT_EQ(l.surface->infoBar, notice);
  l.controller->hide(false);
  EXPECT_FALSE(l.surface->infoBar);
  l.controller->show(false);
  EXPECT_EQ(l.surface->infoBar, notice);
  l.controller->clearUnavailableNotice();  // still unavailable: stays
  EXPECT_EQ(l.surface->infoBar, notice);
  // Closing the bar by hand lasts only until the next show, which puts the notice back while
  // commands stay unavailable.
  l.controller->infoBarClosed();
  EXPECT_FALSE(l.surface->infoBar);
  EXPECT_DOUBLE_EQ(l.surface->layout.height, 56);
  l.controller->hide(false);
  l.controller->show(false);
  EXPECT_EQ(l.surface->infoBar, notice);
  l.controller->setCommandsUnavailable(false);
  // The same call that changed nothing above now removes the notice, because the flag is off.
  l.controller->clearUnavailableNotice();
  EXPECT_FALSE(l.surface->infoBar);
}

TEST_F(LauncherTest, ToastStaysTwoPointSixSecondsAfterTheLastShow) {
  l.controller->show(false);
  l.controller->showToast("已复制");
  // The first toast would end at 2600 ms. The second, shown at 2000, ends at 4600: at 3000 it is
  // still up, and 1600 ms later it is gone.
  l.clock.advanceMs(2000);
  l.controller->showToast("已隐藏");
  l.clock.advanceMs(1000);  // the first timer fires but is stale
  EXPECT_EQ(l.surface->toast, "已隐藏");
  l.clock.advanceMs(1600);
  EXPECT_FALSE(l.surface->toast);
}

TEST_F(LauncherTest, KeyLossTakesKeyBackOnceWithinHalfASecond) {
  l.controller->show(false);
  // 300 ms is inside the half second, so the first loss takes the keyboard back, through the main
  // queue.
  l.clock.advanceMs(300);
  l.surface->key = false;
  l.controller->lostKey();
  l.mainQueue->runAll();
  EXPECT_TRUE(l.surface->visible);
  EXPECT_TRUE(l.surface->key);
  l.controller->lostKey();  // a second loss hides, even within the half second
  EXPECT_FALSE(l.surface->visible);

  l.controller->show(false);
  // 600 ms is past the window, so the panel hides within lostKey itself and no queue has to run.
  l.clock.advanceMs(600);
  l.controller->lostKey();
  EXPECT_FALSE(l.surface->visible);
}

TEST_F(LauncherTest, KeyLossWhileAMenuIsUpNeverHides) {
  l.answer({itemJson("app:com.x", "app", "X")});
  l.controller->show(false);
  l.type("x");
  // Far beyond the take-back window, so only the open confirmation can keep the panel up; once it
  // is answered, the same loss hides.
  l.clock.advanceMs(5000);
  l.controller->confirmDangerous(l.controller->items()[0], [] {});
  l.controller->lostKey();
  EXPECT_TRUE(l.surface->visible);
  l.alerts->answer(false);
  l.controller->lostKey();
  EXPECT_FALSE(l.surface->visible);
}

TEST_F(LauncherTest, RememberedPositionIsStoredOnlyAfterTheUserMovedThePanel) {
  l.settings->value.windowPosition = WindowPosition::remember;
  // The panel is hidden exactly where it was placed, so there is nothing to remember.
  l.controller->show(false);
  l.controller->hide(false);
  EXPECT_TRUE(l.settings->remembered.empty());

  l.controller->show(false);
  // Moving the fake frame stands in for the user's drag. y is the bottom edge, so the top is 300 +
  // 56.
  l.surface->frameValue.x = 20;
  l.surface->frameValue.y = 300;  // top = 356
  l.controller->hide(false);
  ASSERT_EQ(l.settings->remembered.size(), 1u);
  EXPECT_EQ(l.settings->remembered[0], (Origin{20, 300}));

  // The fake settings only log the stored origin, so it is handed back by hand for the next show.
  l.settings->value.rememberedOrigin = Origin{20, 300};
  l.controller->show(false);
  EXPECT_EQ(l.surface->frameValue, (Rect{20, 300, 680, 56}));
}

TEST_F(LauncherTest, RunningDotsFollowTheTracker) {
  l.running->running = {"com.x"};
  // The app: prefix is stripped before the tracker is asked. An app known by its path and a
  // command whose id happens to match both count as not running.
  EXPECT_TRUE(l.controller->isItemRunning("app:com.x"));
  EXPECT_FALSE(l.controller->isItemRunning("app:path:/x"));
  EXPECT_FALSE(l.controller->isItemRunning("cmd:com.x"));
  l.running->onChange();
  EXPECT_EQ(l.surface->runningRefreshes, 1);
}

TEST_F(LauncherTest, WarmUpMakesRowsAndStartsTheTracker) {
  l.controller->warmUp();
  // Eight rows are made ahead, as many as the list shows by default.
  EXPECT_EQ(l.surface->warmedRows, 8);
  EXPECT_EQ(l.running->starts, 1);
  EXPECT_TRUE(l.surface->searchIcon);
}

TEST_F(LauncherTest, AppearanceFollowsTheSettingAfterAChange) {
  EXPECT_EQ(l.surface->appearance, Appearance::system);
  l.settings->value.appearance = Appearance::dark;
  l.controller->appearanceChanged();
  // The change waits on the main queue, so the old appearance holds until runAll.
  EXPECT_EQ(l.surface->appearance, Appearance::system);  // deferred
  l.mainQueue->runAll();
  EXPECT_EQ(l.surface->appearance, Appearance::dark);
}

TEST_F(LauncherTest, ActionHintFollowsTheSettingAndTheArgumentBar) {
  l.answer({itemJson("cmd:1", "command", "Echo", {{"accepts_args", true}})});
  l.type("e");
  EXPECT_TRUE(l.surface->showsHint);
  l.command(FieldCommand::insertTab);
  EXPECT_FALSE(l.surface->showsHint);
  // A refresh while the argument bar is open must not bring the hint back, although the setting
  // still asks for it.
  l.controller->refreshResults();
  EXPECT_FALSE(l.surface->showsHint);
  l.command(FieldCommand::cancelOperation);
  EXPECT_TRUE(l.surface->showsHint);
  l.settings->value.showActionHint = false;
  l.controller->refreshResults();
  EXPECT_FALSE(l.surface->showsHint);
}

}  // namespace
}  // namespace quorvel_app::launcher::testing
