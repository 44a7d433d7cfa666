/*
 * Drives a review session in memory, from incoming candidates and the stored commands to a plan of
 * inserts and overwrites. The session derives the status, reason and default resolution of a row
 * from alias clashes, and derives them again after an edit, a removal, a mode switch or a change
 * of the checked rows. The tests therefore change one thing and then look at other rows as well.
 * Choices that break a rule are refused when they are made, while conflicts between several
 * choices surface in plan().
 */
#include "quorvel_runtime/review_session.hpp"

#include <gtest/gtest.h>

#include "quorvel_core/fill.hpp"
#include "review_texts.hpp"

namespace quorvel_runtime::review {
namespace {

using quorvel_core::Command;

Command cmd(std::string alias, std::vector<std::string> extras = {}) {
  Command c = Command::create(alias, "T " + alias, "/Applications/" + alias + ".app");
  c.extra_aliases = std::move(extras);
  return c;
}

// The revision is a fixed value other than what a test asks for, so a plan that carries it must
// have taken it from the stored command.
Command stored(std::int64_t id, std::string alias, std::vector<std::string> extras = {}) {
  Command c = cmd(std::move(alias), std::move(extras));
  c.id = id;
  c.revision = 3;
  return c;
}

// The two empty fields are an error from the source, which blocks the row, and a note, which turns
// it into a warning.
ReviewCandidate candidate(Command c) { return ReviewCandidate{"origin", std::move(c), std::nullopt, std::nullopt}; }

ReviewSession open(std::vector<ReviewCandidate> candidates, std::vector<Command> existing = {},
                   ReviewMode mode = ReviewMode::merge) {
  auto session = ReviewSession::create(std::move(candidates), std::move(existing), mode);
  EXPECT_TRUE(session.has_value());
  return std::move(*session);
}

// Searches by key and not by position, because the two drift apart once a row is removed.
const ReviewRow& row(const ReviewSession& s, std::uint32_t key) {
  for (const auto& r : s.rows()) {
    if (r.key == key) return r;
  }
  ADD_FAILURE() << "no row " << key;
  return s.rows().front();
}

TEST(ReviewSession, EarlierRowKeepsTheAliasUntilItLetsGo) {
  // The aliases differ in case alone and still clash. The earlier row wins, and the reason names
  // it as row 1 although its key is 0.
  auto s = open({candidate(cmd("mail")), candidate(cmd("MAIL"))});
  EXPECT_EQ(row(s, 0).status, ReviewStatus::ready);
  EXPECT_EQ(row(s, 1).status, ReviewStatus::conflict);
  EXPECT_EQ(row(s, 1).reason, quorvel_core::fill(texts::clash_with_row, "1"));
  EXPECT_EQ(row(s, 1).resolution, Resolution::skip);
  // An unchecked row gives up its alias, so row 1 changes from skip to add without being touched
  // itself.
  s.set_checked_many({0}, false);
  EXPECT_EQ(row(s, 1).status, ReviewStatus::ready);
  EXPECT_EQ(row(s, 1).resolution, Resolution::add);
}

TEST(ReviewSession, ClashWithTheLibraryWinsOverTheBatch) {
  // Row 1 clashes twice: on "mail" with row 0 and, through its extra alias, on "docs" with the
  // library. The library clash is reported because it also supplies the stored command that could
  // be overwritten.
  auto s = open({candidate(cmd("mail")), candidate(cmd("mail", {"docs"}))}, {stored(7, "docs")});
  EXPECT_EQ(row(s, 1).reason, quorvel_core::fill(texts::clash_with_existing, "docs"));
  ASSERT_TRUE(row(s, 1).conflict_with.has_value());
  EXPECT_EQ(row(s, 1).conflict_with->id, 7);
}

TEST(ReviewSession, ChosenOverwriteComesBackAfterModeSwitch) {
  auto s = open({candidate(cmd("mail"))}, {stored(7, "mail")});
  EXPECT_EQ(row(s, 0).resolution, Resolution::skip);
  ASSERT_TRUE(s.set_resolution(0, Resolution::overwrite).has_value());
  // Replacing everything leaves no stored command to clash with, so the row is simply added. The
  // user's overwrite is remembered and applies again in merge mode, where the default would be
  // skip.
  s.set_mode(ReviewMode::replace_all);
  EXPECT_EQ(row(s, 0).status, ReviewStatus::ready);
  EXPECT_EQ(row(s, 0).resolution, Resolution::add);
  s.set_mode(ReviewMode::merge);
  EXPECT_EQ(row(s, 0).resolution, Resolution::overwrite);
}

TEST(ReviewSession, BlockedRowsStayOutUntilEdited) {
  ReviewCandidate broken{"f", cmd("ok"), std::string("来源错误"), std::nullopt};
  // Without a command and without a source error, the session supplies its own reason for blocking
  // the row.
  ReviewCandidate empty{"f", std::nullopt, std::nullopt, std::nullopt};
  auto s = open({broken, empty});
  EXPECT_EQ(row(s, 0).status, ReviewStatus::blocked);
  EXPECT_EQ(row(s, 0).reason, std::string("来源错误"));
  EXPECT_EQ(row(s, 1).reason, std::string(texts::unparsable_row));
  // Checking rows in bulk passes over blocked ones without an error, whereas setting a resolution
  // on one is refused with a message.
  s.set_checked_many({0, 1}, true);
  EXPECT_FALSE(row(s, 0).checked);
  EXPECT_EQ(s.set_resolution(0, Resolution::add).error(), texts::row_blocked);
  // A valid edit replaces the broken command, clears the block and selects the row at once.
  ASSERT_TRUE(s.edit(0, cmd("fixed")).has_value());
  EXPECT_EQ(row(s, 0).status, ReviewStatus::ready);
  EXPECT_TRUE(row(s, 0).checked);
  EXPECT_EQ(row(s, 0).resolution, Resolution::add);
}

TEST(ReviewSession, WarningRowsKeepTheirNoteUnlessTheyClash) {
  ReviewCandidate noted{"f", cmd("x"), std::nullopt, std::string("已调整")};
  auto s = open({noted});
  EXPECT_EQ(row(s, 0).status, ReviewStatus::warning);
  // The note concerns the import and not the alias, so editing the command does not drop it.
  ASSERT_TRUE(s.edit(0, cmd("y")).has_value());
  EXPECT_EQ(row(s, 0).reason, std::string("已调整"));
}

TEST(ReviewSession, ResolutionRules) {
  // Sets up one row of each kind: key 0 is free, key 1 clashes with the library and key 2 with row
  // 0.
  auto s = open({candidate(cmd("a")), candidate(cmd("lib")), candidate(cmd("a"))}, {stored(1, "lib")});
  struct Case {
    std::uint32_t key;
    Resolution asked;
    std::optional<std::string_view> refusal;
  };
  // The cases share one session and run in order. Skipping row 0 comes last because it would
  // release the alias "a" and with it the clash that key 2 needs.
  const Case cases[] = {
      {0, Resolution::overwrite, texts::overwrite_needs_existing},
      {0, Resolution::keep_both, texts::keep_both_without_clash},
      {1, Resolution::add, texts::add_clashes_existing},
      {2, Resolution::add, texts::add_clashes_row},
      {9, Resolution::add, texts::row_gone},
      {1, Resolution::keep_both, std::nullopt},
      {0, Resolution::skip, std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = s.set_resolution(c.key, c.asked);
    if (c.refusal) {
      EXPECT_EQ(result.error(), *c.refusal) << c.key;
    } else {
      EXPECT_TRUE(result.has_value()) << c.key;
    }
  }
  // Returns how many rows accepted the choice: row 1 has a stored command to overwrite and row 0
  // has none, so the result is 1.
  EXPECT_EQ(s.set_resolution_many({0, 1}, Resolution::overwrite), 1u);
}

TEST(ReviewSession, KeepBothTakesTheFirstFreeSuffixForEveryAlias) {
  // "x" and "x-2" are taken, so the suffix becomes 3. The extra alias "y" is free but still
  // becomes "y-3", which keeps the aliases of one command recognisable as a set.
  auto s = open({candidate(cmd("x", {"y"}))}, {stored(1, "x"), stored(2, "x-2")});
  ASSERT_TRUE(s.set_resolution(0, Resolution::keep_both).has_value());
  auto plan = s.plan();
  ASSERT_TRUE(plan.has_value()) << plan.error();
  ASSERT_EQ(plan->inserts.size(), 1u);
  EXPECT_EQ(plan->inserts[0].alias, "x-3");
  EXPECT_EQ(plan->inserts[0].extra_aliases, std::vector<std::string>{"y-3"});
  EXPECT_EQ(plan->expected.size(), 2u);
}

TEST(ReviewSession, PlanRefusals) {
  {
    // Either overwrite is valid alone. Together they would write stored command 4 twice and lose
    // one of the rows, which just the plan can see.
    auto s = open({candidate(cmd("lib")), candidate(cmd("lib", {"z"}))}, {stored(4, "lib")});
    ASSERT_TRUE(s.set_resolution(0, Resolution::overwrite).has_value());
    ASSERT_TRUE(s.set_resolution(1, Resolution::overwrite).has_value());
    EXPECT_EQ(s.plan().error(), quorvel_core::fill(texts::overwritten_twice, "lib"));
  }
  {
    // Overwriting command 4 brings in the alias "third", which command 5 still owns, so the
    // library would hold it twice after the import.
    auto s = open({candidate(cmd("lib", {"third"}))}, {stored(4, "lib"), stored(5, "third")});
    ASSERT_TRUE(s.set_resolution(0, Resolution::overwrite).has_value());
    EXPECT_EQ(s.plan().error(), quorvel_core::fill(texts::alias_twice_after, "third"));
  }
  {
    auto s = open({candidate(cmd("a"))}, {}, ReviewMode::replace_all);
    // An empty selection would erase the library in replace mode, so it has a message of its own;
    // in merge mode it merely has nothing to do.
    s.set_checked_many({0}, false);
    EXPECT_EQ(s.plan().error(), texts::replace_all_empty);
    s.set_mode(ReviewMode::merge);
    EXPECT_EQ(s.plan().error(), texts::nothing_selected);
  }
}

TEST(ReviewSession, OverwriteCarriesTheStoredIdentity) {
  auto s = open({candidate(cmd("lib"))}, {stored(4, "lib")});
  ASSERT_TRUE(s.set_resolution(0, Resolution::overwrite).has_value());
  auto plan = s.plan();
  ASSERT_TRUE(plan.has_value()) << plan.error();
  ASSERT_EQ(plan->overwrites.size(), 1u);
  // The incoming command has no stored identity. The plan takes id 4 and revision 3 from the
  // library, so the write hits the right record in the state that was reviewed.
  EXPECT_EQ(plan->overwrites[0].id, 4);
  EXPECT_EQ(plan->overwrites[0].revision, 3);
  EXPECT_FALSE(plan->replace_all);
}

TEST(ReviewSession, RemovalKeepsKeys) {
  auto s = open({candidate(cmd("a")), candidate(cmd("b")), candidate(cmd("a"))});
  // The unknown key 42 is passed over and not counted. The remaining rows keep keys 0 and 2, so a
  // key held by the caller still finds its row.
  EXPECT_EQ(s.remove({1, 42}), 1u);
  EXPECT_EQ(row(s, 2).reason, quorvel_core::fill(texts::clash_with_row, "1"));
  const ReviewCounts counts = s.counts();
  EXPECT_EQ(counts.all, 2u);
  EXPECT_EQ(counts.conflict, 1u);
  const ReviewSummary summary = s.summary();
  // Row 2 still clashes with row 0 and defaults to skip, which gives one row to add and one to
  // skip.
  EXPECT_EQ(summary.add, 1u);
  EXPECT_EQ(summary.skip, 1u);
}

}  // namespace
}  // namespace quorvel_runtime::review
