// Saving, deleting, batches, launch counts and review plans: revision checks and all-or-nothing writes.

#include <gtest/gtest.h>

#include <limits>

#include "quorvel_store/store.hpp"
#include "quorvel_store/texts.hpp"
#include "support/store_fixture.hpp"

namespace quorvel_store {
namespace {

using testing::make;

// As a revision this value cannot be raised by one without overflow, which makes it the upper edge
// in the identity and selection cases.
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

class Writes : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Store store = testing::open_store(dir / "quorvel.db");

  Command saved(const std::string& alias) {
    auto command = store.save(make(alias));
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a Command.
    EXPECT_TRUE(command) << command.error();
    return *command;
  }
  std::int64_t count(const std::string& sql) { return testing::scalar(store.connection(), sql); }
  // Reads the library again from the database, so comparisons are made with what was stored and
  // not with what a call returned.
  std::vector<Command> all() { return store.load().value(); }
};

TEST_F(Writes, NewCommandIsStoredTrimmedWithItsAliasRows) {
  Command input = make("x");
  input.alias = "  foo ";
  input.title = " 标题 ";
  input.target = "\t/bin/foo  ";
  input.extra_aliases = {" f1", "f2 "};
  input.category = " 工具 ";
  // A new command starts at revision 1 whatever the caller passes, as checked below.
  input.revision = 77;
  auto stored = store.save(input);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->alias, "foo");
  EXPECT_EQ(stored->title, "标题");
  EXPECT_EQ(stored->target, "/bin/foo");
  EXPECT_EQ(stored->extra_aliases, (std::vector<std::string>{"f1", "f2"}));
  EXPECT_EQ(stored->category, "工具");
  EXPECT_EQ(stored->id, 1);
  EXPECT_EQ(stored->revision, 1);
  EXPECT_EQ(all(), std::vector<Command>{*stored});
  // The main alias has ordinal 0 and the extra ones follow in their given order. The inner query
  // sorts first because group_concat joins rows in the order it receives them.
  EXPECT_EQ(testing::scalar_text(store.connection(),
                                 "SELECT group_concat(ordinal||':'||alias, ',') FROM "
                                 "(SELECT * FROM command_aliases ORDER BY ordinal)"),
            "0:foo,1:f1,2:f2");
}

TEST_F(Writes, UpdateNeedsTheRevisionLastReturned) {
  Command first = saved("a");
  first.title = "changed";
  auto second = store.save(first);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->revision, 2);

  // `first` still holds revision 1 while the stored row is at 2. Accepting it would silently undo
  // the change made in between, so the save is refused and the row stays as `second`.
  first.title = "lost update";
  auto stale = store.save(first);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), texts::stale_save);
  EXPECT_EQ(all(), std::vector<Command>{*second});
}

struct Identity {
  std::int64_t id;
  std::int64_t revision;
};

class BadIdentity : public Writes, public ::testing::WithParamInterface<Identity> {};

// The library is empty, so an id of 5 would also fail as stale. Getting the identity error instead
// shows that the numbers are checked before the row is looked for.
TEST_P(BadIdentity, IsRefusedBeforeAnyWrite) {
  Command command = make("a");
  command.id = GetParam().id;
  command.revision = GetParam().revision;
  auto result = store.save(command);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), texts::bad_identity);
  EXPECT_EQ(count("SELECT count(*) FROM commands"), 0);
}

// Covers a negative id and, for an existing id, a revision of zero, below zero, or too large to be
// raised by one.
INSTANTIATE_TEST_SUITE_P(Cases, BadIdentity,
                         ::testing::Values(Identity{-1, 1}, Identity{5, 0}, Identity{5, int64_max}, Identity{5, -3}));

TEST_F(Writes, InvalidCommandIsRefusedWithItsRule) {
  Command command = make("a");
  // `make` builds an "open" command, which takes no separate arguments, so the command's own rules
  // refuse it before the database is involved.
  command.args = {"-x"};
  auto result = store.save(command);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "独立参数和环境变量需要使用“程序及参数”方式");
}

TEST_F(Writes, PrimaryAliasCollisionAfterNormalising) {
  saved("Foo");
  // The full-width letters normalise to the same "foo" as "Foo" does, so aliases that look
  // different can still collide.
  auto clash = store.save(make("ｆｏｏ"));
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), texts::alias_exists);
}

TEST_F(Writes, ExtraAliasCollisionLeavesNoRowOfTheNewCommand) {
  Command first = make("first");
  first.extra_aliases = {"shared"};
  ASSERT_TRUE(store.save(first));
  Command second = make("second");
  // "other" is free and only the second extra alias collides, so the failure comes after some rows
  // of the new command could already be written. The count of two alias rows, "first" and
  // "shared", shows that they were taken back. The message names the alias trimmed but in its
  // typed case.
  second.extra_aliases = {"other", " SHARED "};
  auto clash = store.save(second);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), texts::fill(texts::alias_taken, "SHARED"));
  EXPECT_EQ(count("SELECT count(*) FROM commands"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM command_aliases"), 2);
}

TEST_F(Writes, DeleteChecksTheRevisionAndTakesAliasAndUsageRows) {
  Command command = make("a");
  command.extra_aliases = {"b"};
  Command stored = store.save(command).value();
  ASSERT_TRUE(store.record_launch(stored.id, 5));

  auto stale = store.delete_command(stored.id, stored.revision + 1);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), texts::stale_delete);
  EXPECT_EQ(all().size(), 1u);

  ASSERT_TRUE(store.delete_command(stored.id, stored.revision));
  EXPECT_EQ(count("SELECT count(*) FROM commands"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM command_aliases"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM command_usage"), 0);
  // Deleting a command that is already gone gives the same answer as a wrong revision.
  EXPECT_EQ(store.delete_command(stored.id, stored.revision).error(), texts::stale_delete);
}

TEST(Selection, Limits) {
  struct Case {
    Selection selection;
    std::string message;  // empty: valid
  };
  Selection many;
  // All ids differ and all revisions are valid, so only the size can decide: 50000 entries pass
  // and one more is refused.
  for (std::int64_t id = 1; id <= 50000; ++id) many.push_back({id, 1});
  Selection too_many = many;
  too_many.push_back({50001, 1});
  // An id may appear only once, even with two different revisions. Ids and revisions start at 1,
  // and a revision must leave room for one more raise, so int64_max fails while int64_max - 1
  // passes.
  const Case cases[] = {
      {{}, std::string(texts::selection_size)},
      {too_many, std::string(texts::selection_size)},
      {{{1, 1}, {1, 2}}, std::string(texts::selection_invalid)},
      {{{0, 1}}, std::string(texts::selection_invalid)},
      {{{1, 0}}, std::string(texts::selection_invalid)},
      {{{1, int64_max}}, std::string(texts::selection_invalid)},
      {{{1, int64_max - 1}}, ""},
      {many, ""},
  };
  for (const auto& c : cases) {
    auto result = validate_selection(c.selection);
    if (c.message.empty()) {
      EXPECT_TRUE(result) << c.selection.size();
    } else {
      ASSERT_FALSE(result) << c.selection.size();
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

TEST_F(Writes, DeleteBatchIsAllOrNothing) {
  Command a = saved("a"), b = saved("b"), c = saved("c");
  // Only the last entry is stale, so `a` and `b` fit and could be deleted before the mismatch is
  // found. All three commands must still be there afterwards.
  auto result = store.delete_batch({{a.id, a.revision}, {b.id, b.revision}, {c.id, c.revision + 1}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), texts::stale_delete_batch);
  EXPECT_EQ(all().size(), 3u);

  auto done = store.delete_batch({{a.id, a.revision}, {c.id, c.revision}});
  ASSERT_TRUE(done) << done.error();
  // On success the call returns the library that is left, not the deleted commands.
  EXPECT_EQ(*done, std::vector<Command>{b});
}

TEST_F(Writes, EnabledBatchRaisesEveryRevisionOrNone) {
  Command a = saved("a"), b = saved("b");
  auto stale = store.set_enabled_batch({{a.id, a.revision}, {b.id, 9}}, false);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), texts::stale_enabled_batch);
  // Whole commands are compared, so neither the enabled flag nor the revision of `a` may have
  // changed although its own entry was valid.
  EXPECT_EQ(all(), (std::vector<Command>{a, b}));

  auto done = store.set_enabled_batch({{a.id, a.revision}, {b.id, b.revision}}, true);
  ASSERT_TRUE(done) << done.error();
  ASSERT_EQ(done->size(), 2u);
  EXPECT_TRUE((*done)[0].enabled);
  EXPECT_EQ((*done)[0].revision, 2);
  EXPECT_EQ((*done)[1].revision, 2);
}

TEST_F(Writes, CategoryBatchChecksAndTrimsTheCategory) {
  Command a = saved("a");
  // 65 characters is one more than the limit, with a revision that fits, so only the category can
  // be at fault.
  auto too_long = store.set_category_batch({{a.id, a.revision}}, std::string(65, 'x'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "分类最长 64 个字符，不能含控制字符");

  auto stale = store.set_category_batch({{a.id, a.revision + 1}}, "x");
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), texts::stale_category_batch);

  auto done = store.set_category_batch({{a.id, a.revision}}, "  常用 ");
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ((*done)[0].category, "常用");
  EXPECT_EQ((*done)[0].revision, 2);
}

TEST_F(Writes, LaunchCountsKeepTheLaterTime) {
  Command a = saved("a");
  auto first = store.record_launch(a.id, 2000);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (CommandUsage{1, 2000}));
  // This launch is reported late, with an earlier time. The count still rises to 2, while the time
  // stays at the larger of 2000 and 1000.
  auto second = store.record_launch(a.id, 1000);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, (CommandUsage{2, 2000}));
  EXPECT_EQ(store.load_usage().value(), (UsageMap{{a.id, CommandUsage{2, 2000}}}));
}

TEST_F(Writes, LaunchOfAMissingCommandOrOutOfRangeTimeRecordsNothing) {
  auto gone = store.record_launch(42, 1);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), texts::launch_of_deleted);
  Command a = saved("a");
  // 2^63 is the first value that no longer fits SQLite's signed 64-bit integers. It must be
  // refused, since storing it would turn it negative.
  auto late = store.record_launch(a.id, std::uint64_t{1} << 63);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), texts::launch_time_range);
  EXPECT_EQ(count("SELECT count(*) FROM command_usage"), 0);
}

TEST(Usage, NegativeCountInATableWithoutChecksIsCorruption) {
  testing::TempDir dir;
  auto path = dir / "quorvel.db";
  testing::build_fixture(path, 2);
  // Builds the usage table by hand without a CHECK, so that -1 can be stored, and then marks the
  // library as version 3 so that opening takes this table as it stands. Opening succeeds, and the
  // bad count is reported only when the usage is read.
  testing::run_sql(path,
                   "CREATE TABLE command_usage (command_id INTEGER PRIMARY KEY REFERENCES commands(id) ON DELETE "
                   "CASCADE, launch_count INTEGER NOT NULL DEFAULT 0, last_launch_ms INTEGER NOT NULL DEFAULT 0);"
                   "INSERT INTO command_usage VALUES(1,-1,0); PRAGMA user_version=3;");
  Store store = testing::open_store(path);
  auto usage = store.load_usage();
  ASSERT_FALSE(usage);
  EXPECT_EQ(usage.error(), texts::usage_corrupt);
}

TEST_F(Writes, ReviewPlanRefusals) {
  Command a = saved("a"), b = saved("b");
  const std::vector<Command> current = {a, b};
  Command a2 = a, b2 = b;
  a2.title = "new a";
  b2.title = "new b";
  b2.revision = 7;
  struct Case {
    std::vector<Command> expected, inserts, overwrites;
    bool replace_all;
    std::string reason;
  };
  // The cases are an overwrite together with replace-all, an expected library that lacks `b`, an
  // overwrite whose revision 7 is stale, and an insert whose "A" normalises to the existing "a".
  // In the last two a valid entry comes first, `a2` or "d", so the unchanged library afterwards
  // shows a rollback and not just an early refusal.
  const Case cases[] = {
      {current, {}, {a2}, true, std::string(texts::replace_all_with_overwrites)},
      {{a}, {make("c")}, {}, false, std::string(texts::library_changed)},
      {current, {}, {a2, b2}, false, texts::fill(texts::overwrite_stale, "b")},
      {current, {make("d"), make("A")}, {}, false, "UNIQUE constraint failed: commands.alias_norm"},
  };
  for (const auto& c : cases) {
    auto result = store.apply_review(c.expected, c.inserts, c.overwrites, c.replace_all);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), texts::fill(texts::nothing_written, c.reason));
    EXPECT_EQ(all(), current);
  }
}

TEST_F(Writes, ReplaceAllLeavesOnlyTheInsertsWithFreshIds) {
  Command a = saved("a"), b = saved("b");
  // Removes the highest id from the table before the plan runs. Numbering from the rows still
  // present would give 2 again, and a stale reference to the deleted command could then hit a new
  // one.
  ASSERT_TRUE(store.delete_command(b.id, b.revision));
  auto result = store.apply_review({a}, {make("x"), make("y")}, {}, true);
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->size(), 2u);
  EXPECT_EQ((*result)[0].alias, "x");
  EXPECT_EQ((*result)[0].id, 3);  // larger than every id the library ever had
  EXPECT_EQ((*result)[1].id, 4);
}

TEST_F(Writes, OverwritesRunBeforeInsertsSoAnAliasCanMove) {
  Command a = saved("a");
  Command renamed = a;
  renamed.alias = "b";
  // The insert wants the alias "a", which the existing command still holds until its overwrite to
  // "b" has run. In the opposite order the insert would break the unique alias rule and the whole
  // plan would fail.
  auto result = store.apply_review({a}, {make("a")}, {renamed}, false);
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->size(), 2u);
  EXPECT_EQ((*result)[0].alias, "b");
  // The overwritten command keeps its place and only rises to revision 2, as with a normal save.
  EXPECT_EQ((*result)[0].revision, 2);
  EXPECT_EQ((*result)[1].alias, "a");
}

}  // namespace
}  // namespace quorvel_store
