// The scripted engine comes first: Qt's `emit` keyword would otherwise rewrite its emit().
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

#include "quorvel_app/review_views/review_window.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"

namespace quorvel_app::review_views {
namespace {

using nlohmann::json;

// A session with one ready row. The session number is what tells the reviews in a test apart: it
// comes back in the parameters of "review.close", which shows which of them was ended.
json state(std::int64_t session) {
  return {{"session", session},
          {"source", "drop"},
          {"mode", "merge"},
          {"rows",
           {{{"key", 1},
             {"checked", true},
             {"status", "ready"},
             {"resolution", "add"},
             {"origin", "/a"},
             {"command", {{"alias", "a"}, {"title", "A"}, {"target", "/a"}}}}}},
          {"summary", {{"add", 1}, {"overwrite", 0}, {"keep_both", 0}, {"skip", 0}}},
          {"can_apply", true},
          {"blocked_reason", nullptr}};
}

// Runs the real router and window registry over a scripted engine. Opening a window goes through
// the builders set in the constructor, while applies wait in the two queues until drain(), which
// lets a test replace or close a window with an apply still on its way.
class ReviewWindowTest : public ::testing::Test {
 protected:
  ReviewWindowTest() {
    registry->setBuilder(AppWindow::review, [this](const WindowRequest& request, WindowRouter& r) {
      return buildReviewWindow(request, r, engine, Background::over(work, main));
    });
    registry->setBuilder(AppWindow::recovery, [this](const WindowRequest&, WindowRouter& r) {
      return buildRecoveryWindow(r, engine, Background::over(work, main));
    });
    // The router makes its windows through the registry, so this must be set before a test shows
    // one.
    router->setFactory(registry);
    router->onReviewApplied = [this](std::int64_t n) { toasts.push_back(n); };
    router->onRecovered = [this](std::int64_t n) { recovered.push_back(n); };
  }
  // Tests set answers whose hooks refer to their own local variables, so none may stay behind for
  // the next test.
  ~ReviewWindowTest() override { kit::setConfirmAnswer(std::nullopt); }

  // Work goes first because it hands its answers to the main queue; the other way round they would
  // still be waiting there afterwards. Qt's own pending events come last, once the callbacks have
  // run.
  void drain() {
    work->runAll();
    main->runAll();
    QApplication::processEvents();
  }
  // The preview the recovery window opens on: two backups, the newer first.
  void replyTwoBackups() {
    fake.replyData("recovery.preview", {{"needed", true},
                                        {"candidates",
                                         {{{"path", "/d/backups/quorvel-20261226.db"},
                                           {"commands", 42},
                                           {"size", 81920},
                                           {"sha256", "ab"},
                                           {"modified", "2026-12-26 08:30"}},
                                          {{"path", "/d/backups/quorvel-20261225.db"},
                                           {"commands", 40},
                                           {"size", 1'260'000},
                                           {"sha256", "cd"},
                                           {"modified", "2026-12-25 08:30"}}}}});
  }
  // Null when the route has no open window, since a dynamic_cast of null is null, and also when
  // the window is not a widget window.
  QWidget* windowWidget(AppWindow route) {
    auto* w = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(route));
    return w ? &w->widget() : nullptr;
  }

  testing::FakeEngine fake;
  std::shared_ptr<testing::ManualMainQueue> main = std::make_shared<testing::ManualMainQueue>();
  std::shared_ptr<testing::ManualWorkQueue> work = std::make_shared<testing::ManualWorkQueue>();
  std::shared_ptr<const Engine> engine = fake.open(main);
  std::shared_ptr<shell_views::WindowRegistry> registry = std::make_shared<shell_views::WindowRegistry>();
  // The engine and the main queue have to exist before the router, so this order of declaration
  // matters.
  std::shared_ptr<WindowRouter> router = std::make_shared<WindowRouter>(engine, *main);
  std::vector<std::int64_t> toasts, recovered;
};

TEST_F(ReviewWindowTest, AStaleApplyDoesNotCloseTheNewerReviewButStillReports) {
  fake.replyData("review.open", state(1));
  router->openReviewDroppedPaths({"/a"});
  fake.replyData("review.apply", {{"inserted", 1}, {"overwritten", 0}});
  // The click only queues the apply. Nothing runs before drain(), so the second review opens while
  // the first one's apply is still pending.
  windowWidget(AppWindow::review)->findChild<QPushButton*>(QStringLiteral("review.apply"))->click();
  fake.replyData("review.open", state(2));
  router->openReviewDroppedPaths({"/b"});  // replaces the first window while its apply runs
  // Session 1 is ended by the replacement, without waiting for its apply.
  ASSERT_EQ(fake.callsOf("review.close").size(), 1u);
  drain();
  // The late answer still reports its one command, though the window it came from is gone.
  EXPECT_EQ(toasts, std::vector<std::int64_t>{1});
  // A late answer that closed whatever review is open would take session 2's window with it.
  ASSERT_TRUE(router->isOpen(AppWindow::review));
  EXPECT_EQ(windowWidget(AppWindow::review)->objectName(), QStringLiteral("review.window"));
}

TEST_F(ReviewWindowTest, ACurrentApplyClosesItsWindowWithoutAClose) {
  fake.replyData("review.open", state(1));
  router->openReviewDroppedPaths({"/a"});
  // "overwritten" is left out on purpose of the count: a missing member adds nothing, and the
  // total stays 1.
  fake.replyData("review.apply", {{"inserted", 1}});
  windowWidget(AppWindow::review)->findChild<QPushButton*>(QStringLiteral("review.apply"))->click();
  drain();
  EXPECT_FALSE(router->isOpen(AppWindow::review));
  EXPECT_EQ(toasts, std::vector<std::int64_t>{1});
  // A finished apply ends the review by itself, unlike the cancel in the next test, which sends
  // one "review.close".
  EXPECT_TRUE(fake.callsOf("review.close").empty());
}

TEST_F(ReviewWindowTest, CancelClosesTheWindowAndTheSession) {
  fake.replyData("review.open", state(1));
  router->openReviewDroppedPaths({"/a"});
  windowWidget(AppWindow::review)->findChild<QPushButton*>(QStringLiteral("review.cancel"))->click();
  drain();
  EXPECT_FALSE(router->isOpen(AppWindow::review));
  EXPECT_EQ(fake.callsOf("review.close").size(), 1u);
}

TEST_F(ReviewWindowTest, ReplacingAnEditedReviewAsksFirst) {
  std::vector<QString> asked;
  // From here on questions are answered no, and each one is noted.
  kit::setConfirmAnswer(false, [&](const QString& t) { asked.push_back(t); });
  fake.replyData("review.open", state(1));
  router->openReviewDroppedPaths({"/a"});
  fake.replyData("review.open", state(2));
  router->openReviewDroppedPaths({"/b"});  // nothing changed yet: replaced without a question
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(fake.callsOf("review.close").size(), 1u);

  // The reply keeps session number 2, so the review stays the same one and merely counts as
  // changed by the user.
  fake.replyData("review.set_checked", state(2));
  windowWidget(AppWindow::review)->findChild<QPushButton*>(QStringLiteral("review.selectAll"))->click();
  // Kept only to compare identities later; the window behind it may be gone by then, so it must
  // not be dereferenced.
  RouterWindow* edited = router->window(AppWindow::review);
  fake.replyData("review.open", state(3));
  router->openReviewDroppedPaths({"/c"});  // kept: the new session is ended instead
  EXPECT_EQ(asked, std::vector<QString>{QString::fromUtf8("放弃正在审核的导入？")});
  EXPECT_EQ(router->window(AppWindow::review), edited);
  // After the no, session 3 is the one to end, as the engine had already opened it before the
  // question was put.
  EXPECT_EQ(fake.callsOf("review.close").back().paramsJson(), (json{{"session", 3}}));

  // This replaces the hook as well as the answer, so `asked` gets no further entries.
  kit::setConfirmAnswer(true);
  fake.replyData("review.open", state(4));
  router->openReviewDroppedPaths({"/d"});
  drain();
  EXPECT_NE(router->window(AppWindow::review), edited);
  // Now the answer is yes: the edited review, session 2, is ended and session 4 takes its place.
  EXPECT_EQ(fake.callsOf("review.close").back().paramsJson(), (json{{"session", 2}}));
}

TEST_F(ReviewWindowTest, RecoveryWindowRestoresAfterConfirmation) {
  replyTwoBackups();
  router->show(AppWindow::recovery);
  QWidget* widget = windowWidget(AppWindow::recovery);
  ASSERT_NE(widget, nullptr);
  widget->resize(560, 400);
  QApplication::processEvents();
  auto* first = widget->findChild<QWidget*>(QStringLiteral("recovery.list.row.0"));
  ASSERT_NE(first, nullptr);
  // Sizes count in thousands: 81920 / 1000 = 81.92, shown as 82 KB. Dividing by 1024 would give
  // 80.
  EXPECT_EQ(first->accessibleName(), QString::fromUtf8("2026-12-26 08:30 · 42 条命令 · 82 KB"));
  EXPECT_EQ(first->accessibleDescription(), QStringLiteral("1"));
  screenshot_testing::saveScreenshot(*widget, "windows/recovery-window");

  std::vector<QString> asked;
  kit::setConfirmAnswer(true, [&](const QString& t) { asked.push_back(t); });
  fake.replyData("recovery.apply", {{"restored", 42}, {"preserved", json::array()}});
  widget->findChild<QPushButton*>(QStringLiteral("recovery.apply"))->click();
  // The click asks at once, and the restore itself waits in the queue until drain().
  EXPECT_EQ(asked, std::vector<QString>{QString::fromUtf8("用这个备份替换当前的命令库？")});
  drain();
  // The engine's "restored" count is passed on unchanged to onRecovered.
  EXPECT_EQ(recovered, std::vector<std::int64_t>{42});
  EXPECT_FALSE(router->isOpen(AppWindow::recovery));
}

// The recovery window has a fixed size and only a close button; the review window can be resized and minimised.
TEST_F(ReviewWindowTest, OnlyTheReviewWindowCanBeResizedOrMinimised) {
  replyTwoBackups();
  router->show(AppWindow::recovery);
  QWidget* recovery = windowWidget(AppWindow::recovery);
  ASSERT_NE(recovery, nullptr);
  // Equal minimum and maximum sizes are what stops the user from resizing a Qt window.
  EXPECT_EQ(recovery->minimumSize(), QSize(560, 400));
  EXPECT_EQ(recovery->maximumSize(), QSize(560, 400));
  const Qt::WindowFlags flags = recovery->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

  // The reply is handed over with the request, so no "review.open" has to be scripted.
  router->show(AppWindow::review, ReviewReply{state(2).dump()});
  QWidget* review = windowWidget(AppWindow::review);
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->size(), QSize(960, 620));
  // A widget without a limit has Qt's very large default maximum, so anything above the opening
  // width shows that the size was not fixed.
  EXPECT_GT(review->maximumWidth(), 960);
  EXPECT_TRUE(review->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST_F(ReviewWindowTest, ReturnAndEnterInTheRecoveryWindowAskForTheConfirmation) {
  fake.replyData("recovery.preview", {{"needed", true},
                                      {"candidates",
                                       {{{"path", "/d/backups/quorvel-20261226.db"},
                                         {"commands", 42},
                                         {"size", 81920},
                                         {"sha256", "ab"},
                                         {"modified", "2026-12-26 08:30"}}}}});
  router->show(AppWindow::recovery);
  QWidget* widget = windowWidget(AppWindow::recovery);
  ASSERT_NE(widget, nullptr);
  auto* row = widget->findChild<QWidget*>(QStringLiteral("recovery.list.row.0"));
  ASSERT_NE(row, nullptr);
  std::vector<QString> asked;
  // Answering no keeps the window open after the first key, so the second key can ask again.
  kit::setConfirmAnswer(false, [&](const QString& t) { asked.push_back(t); });
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    // Qt marks the Enter key of the number pad with KeypadModifier, so a handler that accepts only
    // unmodified keys would miss it.
    QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Sent to the row rather than the window, because the keys have to work from inside the list.
    QApplication::sendEvent(row, &press);
  }
  EXPECT_EQ(asked, (std::vector<QString>{QString::fromUtf8("用这个备份替换当前的命令库？"),
                                         QString::fromUtf8("用这个备份替换当前的命令库？")}));
  // Two refusals, so no restore may reach the engine.
  EXPECT_TRUE(fake.callsOf("recovery.apply").empty());
}

// The backups are the kit's list rows: the chosen one stands out in the selected-row colour, the one under the
// pointer in the hover colour, and the others show the window behind them.
TEST_F(ReviewWindowTest, TheRecoveryListShowsTheChosenAndTheHoveredBackup) {
  replyTwoBackups();
  router->show(AppWindow::recovery);
  QWidget* widget = windowWidget(AppWindow::recovery);
  ASSERT_NE(widget, nullptr);
  widget->resize(560, 400);
  QApplication::processEvents();
  auto* chosen = widget->findChild<kit::ListRow*>(QStringLiteral("recovery.list.row.0"));
  auto* other = widget->findChild<kit::ListRow*>(QStringLiteral("recovery.list.row.1"));
  ASSERT_TRUE(chosen && other);
  // A point of the row's empty trailing part, clear of its texts and of its divider.
  auto colourIn = [&](QWidget* row) {
    // The whole window is grabbed, not the row alone, because an unselected row paints no
    // background and its colour is that of the window behind it. mapTo turns the row's point into
    // the window's coordinates.
    const QImage picture = widget->grab().toImage();
    return picture.pixelColor(row->mapTo(widget, QPoint(row->width() - 8, row->height() / 2)));
  };
  const QColor behind = widget->grab().toImage().pixelColor(2, 2);
  // Works out the expected colour by letting Qt blend the translucent selection over the window's
  // colour, so the rounding is Qt's own. Alpha 0x24 is 36 of 255, about 14 %: over white, the red
  // part 0x2f (47) would come out near 226.
  QImage selected(1, 1, QImage::Format_ARGB32);
  selected.fill(behind);
  // The painter is a temporary and ends with this statement, so the pixel is complete when it is
  // read below.
  QPainter(&selected).fillRect(0, 0, 1, 1, QColor(0x2f, 0x6b, 0xff, 0x24));
  EXPECT_EQ(colourIn(chosen).name().toStdString(), selected.pixelColor(0, 0).name().toStdString());
  EXPECT_EQ(colourIn(other).name().toStdString(), behind.name().toStdString());
  // No real pointer moves in the test, so the attribute that Qt sets on entering a widget is set
  // by hand.
  other->setAttribute(Qt::WA_UnderMouse, true);
  other->update();
  EXPECT_EQ(colourIn(other).name().toStdString(), "#f0f2f5");
  screenshot_testing::saveScreenshot(*widget, "windows/recovery-window-hover");
}

TEST_F(ReviewWindowTest, RecoveryWithoutBackupsShowsTheNoticeAndCannotRestore) {
  // An empty list of candidates, with recovery still needed: the window must open all the same,
  // with nothing to choose.
  fake.replyData("recovery.preview", {{"needed", true}, {"candidates", json::array()}});
  router->show(AppWindow::recovery);
  QWidget* widget = windowWidget(AppWindow::recovery);
  EXPECT_FALSE(widget->findChild<QPushButton*>(QStringLiteral("recovery.apply"))->isEnabled());
  screenshot_testing::saveScreenshot(*widget, "windows/recovery-window-empty");
  // Quitting closes the window and restores nothing, which the last check confirms.
  widget->findChild<QPushButton*>(QStringLiteral("recovery.quit"))->click();
  drain();
  EXPECT_FALSE(router->isOpen(AppWindow::recovery));
  EXPECT_TRUE(fake.callsOf("recovery.apply").empty());
}

}  // namespace
}  // namespace quorvel_app::review_views
