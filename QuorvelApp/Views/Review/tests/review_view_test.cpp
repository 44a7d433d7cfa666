// The scripted engine comes first: Qt's `emit` keyword would otherwise rewrite its emit().
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

#include "quorvel_app/review_views/review_view.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/review_views/review_detail.hpp"
#include "quorvel_app/review_views/virtual_row_list.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "support/review_states.hpp"

namespace quorvel_app::review_views {
namespace {

using nlohmann::json;

using testing_support::row;
using testing_support::sampleState;

// Background work and main-thread callbacks sit in two hand-driven queues, so a test can look at
// the view between a click and the engine's answer. A test moves things on with work->runAll() and
// then main->runAll(), since the work posts its answers to the main queue.
class ReviewViewTest : public ::testing::Test {
 protected:
  // Questions are answered yes by default, and their texts collect in `asked`, so a test can check
  // both whether one was put and which.
  ReviewViewTest() {
    kit::setConfirmAnswer(true, [this](const QString& t) { asked.push_back(t); });
  }
  // The hook captures this fixture, so it has to go before the fixture's members do, and the next
  // test must not inherit the answer.
  ~ReviewViewTest() override { kit::setConfirmAnswer(std::nullopt); }

  // The model takes the state as JSON text, the form a reply of the engine has. Showing the view
  // and processing events lets layout run before the test looks up rows or reads pixels. Views
  // made in one test share `applied` and `cancelled`.
  std::unique_ptr<ReviewView> make(const json& state) {
    auto model = review::ReviewModel::create(engine, state.dump(), Background::over(work, main));
    auto view = std::make_unique<ReviewView>(
        model, [this](std::int64_t n) { applied.push_back(n); }, [this] { ++cancelled; });
    view->resize(960, 620);
    view->show();
    QApplication::processEvents();
    return view;
  }
  // Looks through all descendants by object name and gives null when none of type T has it, so a
  // wrong type looks the same as a missing widget.
  template <class T>
  T* find(QWidget& root, const char* name) {
    return root.findChild<T*>(QString::fromUtf8(name));
  }

  testing::FakeEngine fake;
  std::shared_ptr<testing::ManualMainQueue> main = std::make_shared<testing::ManualMainQueue>();
  std::shared_ptr<testing::ManualWorkQueue> work = std::make_shared<testing::ManualWorkQueue>();
  // Members are initialised in the order they are declared, so `main` must stay above this line.
  std::shared_ptr<const Engine> engine = fake.open(main);
  std::vector<std::int64_t> applied;
  std::vector<QString> asked;
  int cancelled = 0;
};

TEST_F(ReviewViewTest, ShowsTheSessionAndSavesAScreenshot) {
  auto view = make(sampleState());
  EXPECT_EQ(find<QLabel>(*view, "review.source")->text(), QString::fromUtf8("来源：导入文件"));
  // The sample holds one ready row and one warning row; both can be added, hence 2.
  EXPECT_EQ(find<QPushButton>(*view, "review.filter.ready")->text(), QString::fromUtf8("可添加 2"));
  EXPECT_EQ(find<QPushButton>(*view, "review.filter.blocked")->text(), QString::fromUtf8("已阻止 1"));
  EXPECT_EQ(find<QLabel>(*view, "review.summary")->accessibleDescription(),
            QStringLiteral("add=2;overwrite=1;keep_both=0;skip=0"));
  // The 3 is the summary's add 2 plus overwrite 1.
  EXPECT_EQ(find<QPushButton>(*view, "review.apply")->text(), QString::fromUtf8("添加 3 条命令"));
  EXPECT_NE(find<QWidget>(*view, "review.list.row.3"), nullptr);
  EXPECT_FALSE(find<QAbstractButton>(*view, "review.row.4.checked")->isEnabled());
  EXPECT_NE(find<QWidget>(*view, "review.detail"), nullptr);
  screenshot_testing::saveScreenshot(*view, "windows/review-window");
}

TEST_F(ReviewViewTest, AnOverwriteAsksBeforeApplyingAndMergeWithoutOneDoesNot) {
  auto view = make(sampleState());
  // The callback gets the sum of both counts: 2 inserted + 1 overwritten = 3.
  fake.replyData("review.apply", {{"inserted", 2}, {"overwritten", 1}});
  find<QPushButton>(*view, "review.apply")->click();
  // The question is put inside the click itself, before either queue has run.
  EXPECT_EQ(asked, std::vector<QString>{QString::fromUtf8("确认添加？")});
  work->runAll();
  main->runAll();
  EXPECT_EQ(applied, std::vector<std::int64_t>{3});

  json plain = sampleState();
  // Row 3 keeps its overwrite resolution here, so it is the summary's count that decides whether
  // to ask.
  plain["summary"]["overwrite"] = 0;
  auto second = make(plain);
  asked.clear();
  find<QPushButton>(*second, "review.apply")->click();
  EXPECT_TRUE(asked.empty());
  work->runAll();  // the apply went out at once
  main->runAll();
  EXPECT_EQ(applied.size(), 2u);
}

TEST_F(ReviewViewTest, TheDetailEditorIsDirtyOnlyWhileATextDiffers) {
  auto view = make(sampleState());
  auto* alias = find<QLineEdit>(*view, "review.detail.alias");
  auto* save = find<QPushButton>(*view, "review.detail.save");
  ASSERT_NE(alias, nullptr);
  EXPECT_FALSE(save->isEnabled());
  alias->setText(QStringLiteral("chrome2"));
  // setText does not send textEdited, which Qt keeps for edits by the user, so the test sends it
  // by hand.
  Q_EMIT alias->textEdited(alias->text());
  EXPECT_TRUE(save->isEnabled());
  // Back to the stored alias: the editor has to compare texts, as a flag set on the first edit
  // would leave the save button enabled.
  alias->setText(QStringLiteral("chrome"));
  Q_EMIT alias->textEdited(alias->text());
  EXPECT_FALSE(save->isEnabled());
}

TEST_F(ReviewViewTest, FiltersAndSearchLeaveAnEmptyListNote) {
  auto view = make(sampleState());
  view->model()->setSearch("nothing matches");
  QApplication::processEvents();
  EXPECT_FALSE(view->list()->isVisible());
  EXPECT_NE(view->detail(), nullptr);  // the current row still shows its detail
}

TEST_F(ReviewViewTest, AnEqualNewRowListStillDrawsFromTheNewRows) {
  auto view = make(sampleState());
  json edited = sampleState();
  edited["rows"][0]["command"]["category"] = "新分类";  // rows compare equal: the model tells nobody
  fake.replyData("review.edit", edited);
  view->model()->edit("chrome", "Google Chrome", "/usr/bin/chrome", "新分类");
  view->resize(980, 640);  // the list re-binds its rows in view
  QApplication::processEvents();
  EXPECT_EQ(view->model()->rows().at(0).category(), "新分类");
  EXPECT_NE(find<QWidget>(*view, "review.list.row.1"), nullptr);
}

TEST_F(ReviewViewTest, TenThousandRowsHaveWidgetsOnlyInView) {
  json state = sampleState();
  json rows = json::array();
  for (int i = 1; i <= 10000; ++i)
    rows.push_back(row(i, "ready", "a" + std::to_string(i), "应用 " + std::to_string(i)));
  state["rows"] = rows;
  auto view = make(state);
  EXPECT_EQ(view->list()->count(), 10000);
  // 60 is a loose upper bound for what fits in a window 620 pixels high, far below 10000, so it
  // does not depend on the exact row height.
  EXPECT_LT(view->list()->visibleRows().size(), 60u);
  // Aliases run from a1 to a10000 and only row 9999 contains "a9999", so one row is left.
  view->model()->setSearch("a9999");
  EXPECT_EQ(view->list()->count(), 1);
}

// A screen reader reads what the control shows, not its identifier; the identifier is the object name.
TEST_F(ReviewViewTest, AccessibleNamesAreTheVisibleLabels) {
  auto view = make(sampleState());
  auto nameOf = [&](const char* id) {
    QWidget* widget = find<QWidget>(*view, id);
    // An ASSERT cannot be used in a lambda that returns a value, so a missing widget is reported
    // here and then yields an empty name.
    EXPECT_NE(widget, nullptr) << id;
    QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
  };
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"review.apply", "添加 3 条命令"},   {"review.cancel", "取消"},     {"review.search", "搜索"},
      {"review.filter.ready", "可添加 2"}, {"review.mode.merge", "合并"}, {"review.row.1.checked", "添加“chrome”"},
      {"review.batch.skip", "跳过"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(nameOf(id), QString::fromUtf8(name)) << id;
}

// What the list shows of a row by its pixels: the current row's background, the outline of an unchecked box
// (which a blocked row shows faded), the divider under every row, and a reason cut to two lines.
TEST_F(ReviewViewTest, TheListShowsItsCurrentRowUncheckedBoxesAndDividers) {
  json state = sampleState();
  // Indexes into the JSON start at 0 while widget names carry the row's key, so index 1 is the box
  // "review.row.2.checked".
  state["rows"][1]["checked"] = false;
  state["can_apply"] = false;
  // 400 letters without a space give the label far more text than two lines can hold.
  state["blocked_reason"] = std::string(400, 'x');
  auto view = make(state);
  view->model()->setCurrent(1);
  QApplication::processEvents();
  auto* current = find<QWidget>(*view, "review.list.row.1");
  auto* plain = find<QWidget>(*view, "review.list.row.2");
  ASSERT_NE(current, nullptr);
  ASSERT_NE(plain, nullptr);
  const QImage currentPicture = current->grab().toImage();
  const QImage plainPicture = plain->grab().toImage();
  // A point two pixels in from the top right corner, the same place in both rows, so only the
  // background differs.
  const QPoint background(current->width() - 2, 2);
  EXPECT_NE(currentPicture.pixelColor(background), plainPicture.pixelColor(background)) << "current ≠ plain";
  EXPECT_EQ(plainPicture.pixelColor(plain->width() / 2, plain->height() - 1), QColor("#dde1e7")) << "a divider";

  auto* unchecked = find<QAbstractButton>(*view, "review.row.2.checked");
  auto* blocked = find<QAbstractButton>(*view, "review.row.4.checked");
  ASSERT_TRUE(unchecked->isEnabled());
  ASSERT_FALSE(blocked->isEnabled());
  ASSERT_FALSE(unchecked->isChecked());
  const QImage box = unchecked->grab().toImage();
  // The left edge at half height lies on the straight part of the outline, away from any corner.
  EXPECT_EQ(box.pixelColor(0, box.height() / 2), QColor("#c3c9d2")) << "an unchecked box has a borderStrong outline";
  EXPECT_NE(box, blocked->grab().toImage()) << "disabled ≠ enabled";
  EXPECT_NE(box, find<QAbstractButton>(*view, "review.row.1.checked")->grab().toImage()) << "checked ≠ unchecked";

  auto* reason = find<QLabel>(*view, "review.blockedReason");
  ASSERT_TRUE(reason->isVisible());
  // The limit is taken from the label's own font, so it holds whichever font the platform
  // supplies.
  EXPECT_LE(reason->height(), 2 * QFontMetrics(reason->font()).height()) << "at most two lines";
}

}  // namespace
}  // namespace quorvel_app::review_views
