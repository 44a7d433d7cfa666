// A sync round against an in-memory library and cloud.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "quorvel_sync/engine.hpp"

namespace quorvel_sync::engine {
namespace {

using record::PlainRecord;

// The change time follows from the sequence number, so sequence 5 gives 1005, which a later test
// looks for in the body. Without a command the row stands for a deletion if its deleted flag is
// set, and otherwise for a command that is gone.
LocalChange change_of(const std::string& uid, std::int64_t seq, bool with_command = true) {
  LocalChange c;
  c.record_id = uid;
  c.seq = seq;
  c.updated_at_ms = 1000 + seq;
  if (with_command) c.command = quorvel_core::Command::create("a" + uid, "t", "/bin/" + uid);
  return c;
}

// A library in memory that changes as a round goes on: each ack removes rows and raises revisions,
// so the next outbox call sees what is left. It also records the calls for the tests to inspect.
struct FakeStore : LocalStore {
  std::vector<LocalChange> rows;      // the outbox, removed by acks of the same (uid, seq)
  std::vector<LocalChange> commands;  // for the initial round
  // The last known cloud revision of each record, sent as the base of its next push; a record not
  // listed here goes out with base 0.
  std::map<std::string, std::int64_t> revs;
  std::vector<std::vector<Ack>> acks;
  std::vector<std::uint64_t> limits;
  std::size_t rows_read = 0;
  // Only outbox reports this failure; the other methods go on succeeding.
  std::optional<std::string> fail;

  std::expected<std::vector<LocalChange>, std::string> outbox(std::uint64_t limit, bool usage) override {
    limits.push_back(limit);
    if (fail) return std::unexpected(*fail);
    std::vector<LocalChange> out;
    for (const auto& row : rows) {
      if (out.size() == limit) break;
      // Usage-only rows that are passed over do not count towards the limit, so they cannot crowd
      // out real changes.
      if (!row.usage_only || usage) out.push_back(row);
    }
    rows_read += out.size();
    return out;
  }
  std::expected<std::vector<LocalChange>, std::string> all_commands() override { return commands; }
  std::expected<std::map<std::string, std::int64_t>, std::string> base_revs(const std::string&) override {
    return revs;
  }
  std::expected<std::optional<std::string>, std::string> base_body(const std::string&, const std::string&) override {
    // There is never a stored body, so each pushed body is built from the command alone.
    return std::optional<std::string>();
  }
  std::expected<void, std::string> ack(const std::string&, const std::vector<Ack>& list) override {
    acks.push_back(list);
    for (const auto& a : list) {
      // The sequence must match too: a row queued again with a higher number while the push was
      // under way is a newer change and has to stay.
      std::erase_if(rows, [&](const LocalChange& r) { return r.record_id == a.record_id && r.seq == a.seq; });
      revs[a.record_id] = a.rev;
    }
    return {};
  }
};

struct FakeGateway : Gateway {
  std::vector<std::vector<PlainRecord>> pushes;
  std::vector<std::pair<std::int64_t, std::uint32_t>> pulls;
  // Answers one pushed record; the default accepts it at revision base + 1.
  std::function<std::optional<PushResult>(const PlainRecord&, std::size_t push)> answer = [](const PlainRecord& r,
                                                                                             std::size_t) {
    // The record's revision is the base it was built on, so a first push with base 0 is accepted
    // at 1.
    return PushResult{r.record_id, true, r.rev + 1, false, std::nullopt};
  };
  std::optional<GatewayError> pull_error;
  std::optional<std::size_t> failing_push;  // this push (counted from 0) fails as the network would

  Result<PullPage> pull(const std::string&, std::int64_t since, std::uint32_t limit) override {
    pulls.emplace_back(since, limit);
    if (pull_error) return std::unexpected(*pull_error);
    return PullPage{};
  }
  Result<std::vector<PushResult>> push(const std::string&, const std::vector<PlainRecord>& records) override {
    // Recorded before the failure check, so a push that fails still counts and the index below
    // starts at 0.
    pushes.push_back(records);
    // An empty optional equals no number, so by default no push fails.
    if (failing_push == pushes.size() - 1) return std::unexpected(GatewayError::make("network", "x"));
    std::vector<PushResult> out;
    for (const auto& r : records) {
      // A record without an answer is left out of the reply, which is how a test makes the cloud
      // silent about it.
      if (auto a = answer(r, pushes.size() - 1)) out.push_back(*a);
    }
    return out;
  }
};

TEST(RoundTest, InitialRoundPushesEveryCommandInBatchesOfFiveHundred) {
  FakeStore store;
  FakeGateway gateway;
  // Sequence 0 marks a command with no queued row behind it.
  for (int i = 0; i < 1201; ++i) store.commands.push_back(change_of("u" + std::to_string(i), 0));
  ASSERT_TRUE(run_once(store, gateway, "s", true, false).has_value());
  ASSERT_EQ(gateway.pushes.size(), 3u);
  EXPECT_EQ(gateway.pushes[0].size(), 500u);
  EXPECT_EQ(gateway.pushes[1].size(), 500u);
  EXPECT_EQ(gateway.pushes[2].size(), 201u);
  // The pushes have already had the cloud's answer, so no probe is made.
  EXPECT_TRUE(gateway.pulls.empty());
}

// Like a later round with nothing to send: one probe, so the round's success is the cloud's word.
TEST(RoundTest, EmptyInitialRoundPushesNothingAndMakesOneProbe) {
  FakeStore store;
  FakeGateway gateway;
  ASSERT_TRUE(run_once(store, gateway, "s", true, false).has_value());
  EXPECT_TRUE(gateway.pushes.empty());
  ASSERT_EQ(gateway.pulls.size(), 1u);
  // The probe starts from the highest possible cursor with a limit of 1, so it gets the cloud's
  // answer without fetching records.
  EXPECT_EQ(gateway.pulls[0], std::make_pair(std::numeric_limits<std::int64_t>::max(), std::uint32_t{1}));
}

TEST(RoundTest, EmptyOutboxMakesOneProbe) {
  FakeStore store;
  FakeGateway gateway;
  // The probe is the only call in this round, so its error has to become the result of the round.
  gateway.pull_error = GatewayError::make("locked", "需要输入加密密码才能继续同步。");
  auto result = run_once(store, gateway, "s", false, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "locked");
  ASSERT_EQ(gateway.pulls.size(), 1u);
  EXPECT_EQ(gateway.pulls[0], std::make_pair(std::numeric_limits<std::int64_t>::max(), std::uint32_t{1}));
}

TEST(RoundTest, ConflictIsSentOnceMoreOnTopOfTheCloudRevision) {
  FakeStore store;
  store.rows = {change_of("a", 1), change_of("b", 2)};
  // Only "a" has a known revision, so the first push sends it with base 3.
  store.revs = {{"a", 3}};
  FakeGateway gateway;
  gateway.answer = [](const PlainRecord& r, std::size_t push) -> std::optional<PushResult> {
    // The cloud reports revision 7 for "a". The second push uses 7 as the base and is accepted at
    // 8, which the ack then stores.
    if (r.record_id == "a" && push == 0) return PushResult{"a", false, 0, true, 7};
    if (r.record_id == "b") return PushResult{"b", false, 0, true, 9};  // conflicts every time
    return PushResult{r.record_id, true, 8, false, std::nullopt};
  };
  ASSERT_TRUE(run_once(store, gateway, "s", false, false).has_value());
  ASSERT_EQ(gateway.pushes.size(), 2u);
  EXPECT_EQ(gateway.pushes[0][0].rev, 3);
  EXPECT_EQ(gateway.pushes[1][0].rev, 7);
  EXPECT_EQ(gateway.pushes[1][1].rev, 9);
  EXPECT_EQ(store.revs["a"], 8);
  ASSERT_EQ(store.rows.size(), 1u);  // b stays for a later round and is not sent a third time
  EXPECT_EQ(store.rows[0].record_id, "b");
}

TEST(RoundTest, UnacceptedRowsDoNotStarveNewerChanges) {
  FakeStore store;
  for (int i = 0; i < 600; ++i) store.rows.push_back(change_of("u" + std::to_string(i), i + 1));
  FakeGateway gateway;
  // The cloud never answers the first 500 rows.
  gateway.answer = [](const PlainRecord& r, std::size_t) -> std::optional<PushResult> {
    // Drops the leading "u" to get the row's number.
    if (std::stoi(r.record_id.substr(1)) < 500) return std::nullopt;
    return PushResult{r.record_id, true, 1, false, std::nullopt};
  };
  std::vector<std::string> warnings;
  ASSERT_TRUE(run_once(store, gateway, "s", false, false, [&](std::string_view line) {
                warnings.emplace_back(line);
              }).has_value());
  ASSERT_EQ(gateway.pushes.size(), 2u);
  EXPECT_EQ(gateway.pushes[1].size(), 100u);
  EXPECT_EQ(store.rows.size(), 500u);
  // The window grows by the rows left unaccepted. The first read takes 500 rows, which all stay at
  // the head, so the second asks for 500 + 500 and finds the 100 new ones behind them. Once those
  // are accepted, the third read sees only the 500 rows already tried, and the round ends. With a
  // fixed window of 500, the last 100 would never be reached.
  EXPECT_EQ(store.limits, (std::vector<std::uint64_t>{500, 1000, 1000}));
  EXPECT_EQ(warnings, (std::vector<std::string>{"sync pass left 500 records unaccepted"}));
}

// Accepted rows leave the outbox, so a round reads each row it sends once, not the rows of every batch before.
TEST(RoundTest, ARoundReadsEachQueuedRowOnce) {
  FakeStore store;
  for (int i = 0; i < 2000; ++i) store.rows.push_back(change_of("u" + std::to_string(i), i + 1));
  FakeGateway gateway;
  ASSERT_TRUE(run_once(store, gateway, "s", false, false).has_value());
  EXPECT_EQ(gateway.pushes.size(), 4u);
  EXPECT_TRUE(store.rows.empty());
  EXPECT_EQ(store.rows_read, 2000u);
  // Four reads bring the 2000 rows and the fifth comes back empty, which ends the round. Nothing
  // was left unaccepted, so the window stays at 500.
  EXPECT_EQ(store.limits, (std::vector<std::uint64_t>{500, 500, 500, 500, 500}));
}

// The first round sends a command with a queued row as that row's change: its acknowledgement settles the row,
// and the body carries the row's usage and change time. What was queued for no command of the library (a
// deletion) is left to the next round.
TEST(RoundTest, InitialRoundSettlesTheRowsQueuedBeforeIt) {
  FakeStore store;
  for (const char* uid : {"a", "b", "c"}) store.commands.push_back(change_of(uid, 0));
  LocalChange used = change_of("a", 5);
  used.usage = record::Usage{3, 4000};
  LocalChange launched = change_of("b", 6);
  // An initial round settles usage-only rows as well, even though it is run here with the usage
  // flag off.
  launched.usage_only = true;
  LocalChange deleted = change_of("d", 7, false);
  deleted.deleted = true;
  store.rows = {used, launched, deleted};
  FakeGateway gateway;
  ASSERT_TRUE(run_once(store, gateway, "s", true, false).has_value());
  ASSERT_EQ(gateway.pushes.size(), 1u);
  ASSERT_EQ(gateway.pushes[0].size(), 3u);
  std::map<std::string, std::int64_t> acked;
  for (const auto& ack : store.acks.at(0)) acked[ack.record_id] = ack.seq;
  // "c" had no queued row and is acknowledged with sequence 0, which matches nothing in the outbox
  // but still records its revision.
  EXPECT_EQ(acked, (std::map<std::string, std::int64_t>{{"a", 5}, {"b", 6}, {"c", 0}}));
  for (const auto& sent : gateway.pushes[0]) {
    // Finds the record by id, so the test does not depend on the order within the push.
    if (sent.record_id != "a") continue;
    const auto body = nlohmann::json::parse(sent.body.value());
    EXPECT_EQ(body["usage"], (nlohmann::json{{"launchCount", 3}, {"lastLaunchMs", 4000}}));
    EXPECT_EQ(body["updatedAtMs"], 1005);
  }
  ASSERT_EQ(store.rows.size(), 1u);
  EXPECT_EQ(store.rows[0].record_id, "d");

  ASSERT_TRUE(run_once(store, gateway, "s", false, false).has_value());
  ASSERT_EQ(gateway.pushes.size(), 2u);
  // Only the deletion is sent now, without a body. Its base is 0 because no revision of "d" is
  // known.
  EXPECT_EQ(gateway.pushes[1], (std::vector<PlainRecord>{{"d", std::nullopt, 0, true}}));
}

// A first round that fails half-way has settled the rows of what the cloud accepted before the failure.
TEST(RoundTest, AFailedInitialRoundSettlesTheRowsOfWhatWasAccepted) {
  FakeStore store;
  for (int i = 0; i < 600; ++i) {
    store.commands.push_back(change_of("u" + std::to_string(i), 0));
    store.rows.push_back(change_of("u" + std::to_string(i), i + 1));
  }
  FakeGateway gateway;
  // The first push, with 500 records, succeeds and the second fails. Rows must therefore be
  // acknowledged after each push: a single ack at the end of the round would leave all 600 queued.
  gateway.failing_push = 1;
  ASSERT_FALSE(run_once(store, gateway, "s", true, false).has_value());
  EXPECT_EQ(store.rows.size(), 100u);
  EXPECT_EQ(store.rows.front().record_id, "u500");
}

TEST(RoundTest, OneChangePerRecordWithTheHighestSequence) {
  FakeStore store;
  // "a" is queued twice. Its row with sequence 5 wins and also sets its place, so "b" with
  // sequence 3 goes first.
  store.rows = {change_of("a", 1), change_of("a", 5), change_of("b", 3)};
  FakeGateway gateway;
  ASSERT_TRUE(run_once(store, gateway, "s", false, false).has_value());
  // The ack removes only the row with sequence 5; the older row of "a" stays in this store, so the
  // number of pushes is left open.
  ASSERT_GE(gateway.pushes.size(), 1u);
  ASSERT_EQ(gateway.pushes[0].size(), 2u);
  EXPECT_EQ(gateway.pushes[0][0].record_id, "b");
  EXPECT_EQ(gateway.pushes[0][1].record_id, "a");
  EXPECT_EQ(store.acks[0][1].seq, 5);
}

TEST(RoundTest, DeletionsGoWithoutBodyAndGoneCommandsAreSkipped) {
  FakeStore store;
  // With neither a command nor a deletion flag there is nothing to send. The row is not
  // acknowledged, and it is the one still queued at the end.
  LocalChange gone = change_of("g", 1, false);
  LocalChange deleted = change_of("d", 2, false);
  deleted.deleted = true;
  store.rows = {gone, deleted};
  store.revs = {{"d", 4}};
  FakeGateway gateway;
  ASSERT_TRUE(run_once(store, gateway, "s", false, false).has_value());
  ASSERT_EQ(gateway.pushes.size(), 1u);
  ASSERT_EQ(gateway.pushes[0].size(), 1u);
  // A deletion is sent on top of the known revision 4, like any other change.
  EXPECT_EQ(gateway.pushes[0][0], (PlainRecord{"d", std::nullopt, 4, true}));
  EXPECT_EQ(store.rows.size(), 1u);
}

TEST(RoundTest, UsageOnlyRowsWaitForFullRounds) {
  FakeStore store;
  LocalChange usage = change_of("u", 1);
  usage.usage_only = true;
  store.rows = {usage};
  FakeGateway gateway;
  // With the usage flag off, the outbox returns nothing and the round succeeds on its probe alone.
  // The same row goes out once the flag is on.
  ASSERT_TRUE(run_once(store, gateway, "s", false, false).has_value());
  EXPECT_TRUE(gateway.pushes.empty());
  ASSERT_TRUE(run_once(store, gateway, "s", false, true).has_value());
  EXPECT_EQ(gateway.pushes.size(), 1u);
}

TEST(RoundTest, LibraryFailureIsLocal) {
  FakeStore store;
  store.fail = "命令库写入线程已退出";
  FakeGateway gateway;
  auto result = run_once(store, gateway, "s", false, false);
  ASSERT_FALSE(result.has_value());
  // The library reports plain text; the round wraps it under the code "local" and keeps the
  // message as it was, which sets it apart from errors of the cloud.
  EXPECT_EQ(result.error(), GatewayError::make("local", "命令库写入线程已退出"));
}

}  // namespace
}  // namespace quorvel_sync::engine
