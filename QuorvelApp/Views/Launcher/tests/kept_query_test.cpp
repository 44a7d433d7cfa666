// The query kept from the last use, on the real search field: a show hands it back selected, so the first key typed
// (or an input method's composition) replaces it, while → and End keep it for editing; a show with a query leaves
// the caret at its end. Saves a screenshot of the panel with the kept query selected.
#include <QInputMethodEvent>

#include <gtest/gtest.h>

#include "support/panel_fixture.hpp"

namespace quorvel_app::launcher_views {
namespace {

class KeptQueryTest : public PanelTest {
 protected:
  // The user's last use: "wx" typed, then the panel hidden; then the next show.
  void showAgainAfterTyping(const QString& query) {
    controller->show(true);
    typeText(query);
    controller->hide(true);
    controller->show(true);
  }
  SearchField& field() const { return *surface->searchField(); }
};

TEST_F(KeptQueryTest, TheNextShowSelectsTheKeptQueryAndTheFirstKeyReplacesIt) {
  showAgainAfterTyping("wx");
  EXPECT_EQ(field().text(), "wx");
  EXPECT_EQ(field().selectedText(), "wx");
  screenshot("launcher-kept-query-selected");

  typeText("q");
  EXPECT_EQ(field().text(), "q");
  typeText("vdocs");
  EXPECT_EQ(field().text(), "qvdocs");
  EXPECT_EQ(engine.lastSearch()->first, "qvdocs");
}

// (No results: a → the field left alone would open a row's actions menu, which waits for a choice.)
TEST_F(KeptQueryTest, RightAndEndKeepTheQueryAndBackspaceClearsIt) {
  engine.setSearchReply("[]");
  struct Case {
    const char* name;
    int key;
    const char* text;
  };
  for (const Case& c :
       {Case{"→", Qt::Key_Right, "wx"}, Case{"End", Qt::Key_End, "wx"}, Case{"Backspace", Qt::Key_Backspace, ""}}) {
    showAgainAfterTyping("wx");
    key(&field(), c.key);
    EXPECT_EQ(field().text(), c.text) << c.name;
    EXPECT_FALSE(field().hasSelectedText()) << c.name;
    EXPECT_EQ(field().cursorPosition(), field().text().size()) << c.name;
    EXPECT_EQ(engine.lastSearch()->first, c.text) << c.name;
    field().clear();
    controller->hide(false);
  }
}

// Typing through an input method: its composition replaces the selection from its first letter, and the committed
// text is all the field holds.
TEST_F(KeptQueryTest, AnInputMethodsCompositionReplacesTheSelection) {
  showAgainAfterTyping("wx");
  QInputMethodEvent composing(QStringLiteral("wei"), {});
  QApplication::sendEvent(&field(), &composing);
  EXPECT_TRUE(field().hasMarkedText());
  EXPECT_EQ(field().text(), "");
  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("微"));
  QApplication::sendEvent(&field(), &committed);
  EXPECT_FALSE(field().hasMarkedText());
  EXPECT_EQ(field().text(), "微");
  EXPECT_EQ(engine.lastSearch()->first, "微");
}

TEST_F(KeptQueryTest, AShowWithAQueryLeavesTheCaretAtItsEnd) {
  showAgainAfterTyping("wx");
  controller->show(std::string("微信"));
  EXPECT_EQ(field().text(), "微信");
  EXPECT_FALSE(field().hasSelectedText());
  EXPECT_EQ(field().cursorPosition(), 2);
  typeText("x");
  EXPECT_EQ(field().text(), "微信x");
}

}  // namespace
}  // namespace quorvel_app::launcher_views
