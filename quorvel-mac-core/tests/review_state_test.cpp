/*
 * Opens review sessions over candidate commands and checks what they report: their ids and
 * eviction, the JSON they are rendered to, and the match from applied commands back to bindings. A
 * session starts from candidates, each with an optional binding beside it, and from the commands
 * already stored. get_mut then gives access to the live session, so a change made through it shows
 * in the next call of state or applied_bindings. Each test that needs sessions builds its own
 * ReviewSessions, so ids start again at 1.
 */
#include "quorvel_mac_core/review.hpp"

#include <gtest/gtest.h>

namespace quorvel_mac_core::review {
namespace {

using command_type::Binding;
using command_type::BindingRole;
using quorvel_core::Command;

// The default target follows from the alias: cmd("mail") points at /Applications/mail.app. Two
// calls with one alias therefore agree in target too.
Command cmd(std::string alias, std::string target = "") {
  return Command::create(alias, "T", target.empty() ? "/Applications/" + alias + ".app" : target);
}

// Gives the command an id, as a saved one has; the bindings map passed to state is keyed by it.
Command stored(std::int64_t id, std::string alias) {
  Command c = cmd(std::move(alias));
  c.id = id;
  c.revision = 1;
  return c;
}

CandidatePair pair(Command c, std::optional<Binding> binding = std::nullopt) {
  return {ReviewCandidate{"o", std::move(c), std::nullopt, std::nullopt}, std::move(binding)};
}

// Ids count up from 1. The fifth open drops session 1 and leaves 2 to 5, so four stay open at
// once. Closing an id that was never handed out is an error.
TEST(ReviewSessions, FifthOpenEvictsTheOldest) {
  ReviewSessions sessions;
  for (int i = 1; i <= 5; ++i) {
    auto id = sessions.open("drop", {pair(cmd("a"))}, {}, ReviewMode::merge);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(sessions.get_mut(1).error().message, "这次审核已经结束，请重新打开");
  for (std::uint32_t id = 2; id <= 5; ++id) EXPECT_TRUE(sessions.get_mut(id).has_value());
  EXPECT_FALSE(sessions.close(99).has_value());
}

TEST(ReviewSessions, TextParsersAreExact) {
  EXPECT_TRUE(parse_mode("replace_all").has_value());
  EXPECT_EQ(parse_mode("Merge").error().message, "导入方式只能是合并或替换全部");
  EXPECT_TRUE(parse_resolution("keep_both").has_value());
  EXPECT_EQ(parse_resolution(" add").error().message, "处理方式只能是添加、跳过、覆盖或保留两者");
}

// The three rows are a new command, one whose alias and target equal those of stored command 7,
// and a candidate without a command. The last is blocked, yet the session as a whole can still be
// applied.
TEST(ReviewState, KeysInOrderAndDerivedMembers) {
  ReviewSessions sessions;
  auto id = sessions.open("import_file",
                          {pair(cmd("mail"), Binding{BindingRole::app, "com.apple.mail"}),
                           pair(cmd("docs")),
                           {ReviewCandidate{"o", std::nullopt, std::nullopt, std::nullopt}, std::nullopt}},
                          {stored(7, "docs")}, ReviewMode::merge);
  ASSERT_TRUE(id.has_value());
  const Bindings bindings{{7, Binding{BindingRole::app, "com.example.docs"}}};
  const auto state = review::state(*id, **sessions.get_mut(*id), bindings);
  // The prefix is exactly 18 characters long and shows the keys sorted: "blocked_reason" comes
  // before "can_apply".
  EXPECT_EQ(state.dump().substr(0, 18), R"({"blocked_reason":)");
  EXPECT_TRUE(state["can_apply"].get<bool>());
  EXPECT_TRUE(state["blocked_reason"].is_null());
  const auto& rows = state["rows"];
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["command"]["command_type"], "app");
  EXPECT_EQ(rows[0]["command"]["binding"]["value"], "com.apple.mail");
  EXPECT_EQ(rows[1]["status"], "conflict");
  // The stored command's binding comes from the map under id 7, while the binding of row 0 came
  // with its candidate.
  EXPECT_EQ(rows[1]["conflict_with"]["binding"]["value"], "com.example.docs");
  EXPECT_TRUE(rows[2]["command"].is_null());
  EXPECT_EQ(rows[2]["status"], "blocked");
  EXPECT_EQ(state["counts"]["all"], 3);
  EXPECT_EQ(state["counts"]["checked"], 2);
  EXPECT_EQ(state["summary"]["skip"], 1);
}

TEST(ReviewState, BlockedReasonNamesWhyNothingCanBeApplied) {
  ReviewSessions sessions;
  auto merge = sessions.open("drop", {pair(cmd("a"))}, {}, ReviewMode::merge);
  Session& m = **sessions.get_mut(*merge);
  m.review.set_checked_many({0}, false);
  EXPECT_EQ(state(*merge, m, {})["blocked_reason"], "没有要添加的命令");
  // Removing the only row leaves an empty session, which gives the same reason as one with nothing
  // checked.
  m.review.remove({0});
  EXPECT_EQ(state(*merge, m, {})["blocked_reason"], "没有要添加的命令");

  auto replace = sessions.open("drop", {pair(cmd("a"))}, {}, ReviewMode::replace_all);
  Session& r = **sessions.get_mut(*replace);
  r.review.set_checked_many({0}, false);
  EXPECT_EQ(state(*replace, r, {})["blocked_reason"], "替换全部命令时至少要导入一条命令，否则会清空你的命令库");
}

// The second candidate's alias collides with stored command 1, so keep_both adds it as "x-2", id
// 3. That command's target is /Applications/x-2.app and not the candidate's Notes.app, so only the
// planned alias can link it to its binding. Command 1 was there before and gets none.
TEST(AppliedBindings, FoundByThePlannedAliasThenByTarget) {
  ReviewSessions sessions;
  const Binding mail{BindingRole::app, "com.apple.mail"};
  const Binding notes{BindingRole::app, "com.apple.notes"};
  auto id = sessions.open("drop", {pair(cmd("mail"), mail), pair(cmd("x", "/Applications/Notes.app"), notes)},
                          {stored(1, "x")}, ReviewMode::merge);
  Session& s = **sessions.get_mut(*id);
  ASSERT_TRUE(s.review.set_resolution(1, Resolution::keep_both).has_value());
  const std::vector<Command> before{stored(1, "x")};
  const std::vector<Command> after{stored(1, "x"), stored(2, "mail"), stored(3, "x-2")};
  const auto applied = applied_bindings(s, before, after);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0], (std::pair<std::int64_t, Binding>{2, mail}));
  EXPECT_EQ(applied[1], (std::pair<std::int64_t, Binding>{3, notes}));
}

}  // namespace
}  // namespace quorvel_mac_core::review
