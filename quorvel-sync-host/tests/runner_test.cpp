// The runner thread and one pass against an in-memory library and cloud.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "quorvel_sync_host/runner.hpp"

namespace quorvel_sync_host::runner {
namespace {

using namespace std::chrono_literals;
namespace engine = quorvel_sync::engine;

// An in-memory library called from the runner's thread. Its methods lock the mutex where they
// touch a field, but the tests read the fields without it, so they do that only after stop() has
// returned or the detached thread has dropped its reference.
struct FakeService : SyncService {
  std::mutex mutex;
  std::map<std::string, std::string> kv;
  // Keeps each batch as it was passed, so a test can tell "nothing was written" from a write that
  // left kv unchanged, such as erasing an absent key.
  std::vector<KvPairs> kv_writes;
  std::vector<engine::LocalChange> commands;
  std::vector<std::vector<quorvel_store::SyncAck>> acks;

  Answer<std::vector<engine::LocalChange>> all_commands() override {
    std::lock_guard lock(mutex);
    return commands;
  }
  Answer<void> ack(const std::string&, std::vector<quorvel_store::SyncAck> list) override {
    std::lock_guard lock(mutex);
    acks.push_back(std::move(list));
    return {};
  }
  Answer<std::optional<std::string>> kv_get(const std::string& key) override {
    std::lock_guard lock(mutex);
    auto found = kv.find(key);
    return found == kv.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  Answer<void> kv_set(KvPairs pairs) override {
    std::lock_guard lock(mutex);
    kv_writes.push_back(pairs);
    for (auto& [key, value] : pairs) {
      // A pair without a value deletes its key. The first-pass test relies on this: its old
      // "last_error" must be gone afterwards, not merely empty.
      if (value) {
        kv[key] = *value;
      } else {
        kv.erase(key);
      }
    }
    return {};
  }
  // With no outbox rows and no base revisions, the commands a test puts in `commands` are the only
  // changes there are to upload.
  Answer<std::vector<quorvel_store::OutboxEntry>> outbox(std::uint64_t, bool) override {
    return std::vector<quorvel_store::OutboxEntry>{};
  }
  Answer<std::optional<std::string>> base_body(const std::string&, const std::string&) override {
    return std::optional<std::string>();
  }
  Answer<std::map<std::string, std::int64_t>> base_revs(const std::string&) override {
    return std::map<std::string, std::int64_t>{};
  }
  quorvel_sync::record::PlatformFields platform_fields(const quorvel_core::Command&) override { return {}; }
};

struct FakeGateway : engine::Gateway {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool hold = false;
  int pushes = 0;
  int pulls = 0;
  std::optional<engine::GatewayError> pull_error;

  engine::Result<engine::PullPage> pull(const std::string&, std::int64_t, std::uint32_t) override {
    std::lock_guard lock(mutex);
    // Counted before the error is returned, so a failed pull still shows that the cloud was
    // contacted.
    ++pulls;
    if (pull_error) return std::unexpected(*pull_error);
    return engine::PullPage{};
  }
  engine::Result<std::vector<engine::PushResult>> push(
      const std::string&, const std::vector<quorvel_sync::record::PlainRecord>& records) override {
    std::unique_lock lock(mutex);
    ++pushes;
    // The wait gives up the mutex while `hold` is set, which lets release() take it. The push is
    // already counted by then.
    released_cv.wait(lock, [&] { return !hold; });
    std::vector<engine::PushResult> out;
    // Accepts every record at revision 1 without a conflict, so two pushed records lead to two
    // acknowledgements.
    for (const auto& r : records) out.push_back({r.record_id, true, 1, false, std::nullopt});
    return out;
  }
  void release() {
    {
      // `hold` changes under the mutex, so the change cannot slip in between push() testing it and
      // going to sleep, which would lose the wake-up.
      std::lock_guard lock(mutex);
      hold = false;
    }
    released_cv.notify_all();
  }
};

// The reporter captures `this`, so the object has to outlive every pass that may still report,
// including one on a detached thread.
struct Reports {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<RunStatus> list;
  Reporter reporter() {
    return [this](const RunStatus& s) {
      {
        std::lock_guard lock(mutex);
        list.push_back(s);
      }
      changed.notify_all();
    };
  }
  // Waits for `n` reports (a generous limit only guards against a hang).
  std::vector<RunStatus> wait(std::size_t n) {
    std::unique_lock lock(mutex);
    // On a timeout the list comes back shorter than `n`, so callers check its size before
    // indexing. If enough reports are already there it returns at once with all of them, possibly
    // more than `n`.
    changed.wait_for(lock, 30s, [&] { return list.size() >= n; });
    return list;
  }
};

// The record id equals the command's uid, and `seq` stays 0 as for any change taken from the whole
// command list.
engine::LocalChange command_change(const std::string& uid) {
  engine::LocalChange c;
  c.record_id = uid;
  c.command = quorvel_core::Command::create(uid, "t", "/bin/true");
  return c;
}

// kv holds no "device_space_id", so the pass has to end before any cloud call. The first report
// marks its start and the second its failure, which is an ordinary error and not a pause.
TEST(RunnerTest, PassWithoutSpaceFailsLocallyAndRecordsIt) {
  auto service = std::make_shared<FakeService>();
  auto gateway = std::make_shared<FakeGateway>();
  Reports reports;
  auto runner = start(service, gateway, 0ms, 60s, reports.reporter());
  ASSERT_TRUE(runner.has_value());
  runner->run_now();
  auto list = reports.wait(2);
  ASSERT_GE(list.size(), 2u);
  EXPECT_TRUE(list[0].running);
  EXPECT_FALSE(list[1].running);
  EXPECT_FALSE(list[1].ok);
  EXPECT_FALSE(list[1].paused);
  EXPECT_EQ(list[1].error, std::optional<std::string>("本机尚未开通同步"));
  EXPECT_TRUE(runner->stop());
  EXPECT_EQ(gateway->pulls + gateway->pushes, 0);
  EXPECT_EQ(service->kv.at("last_error"), "本机尚未开通同步");
  EXPECT_TRUE(service->kv.contains("last_sync_ms"));
}

// The space has no "cursor:sp" yet, so the whole command list is uploaded. Two changes fit into
// one batch of 500, hence one push and one acknowledgement list with two entries.
TEST(RunnerTest, FirstPassUploadsEveryCommandAndWritesTheCursor) {
  auto service = std::make_shared<FakeService>();
  service->kv = {{"device_space_id", "sp"}, {"last_error", "old"}};
  service->commands = {command_change("a"), command_change("b")};
  auto gateway = std::make_shared<FakeGateway>();
  Reports reports;
  auto runner = start(service, gateway, 0ms, 60s, reports.reporter());
  ASSERT_TRUE(runner.has_value());
  runner->run_now();
  auto list = reports.wait(2);
  EXPECT_TRUE(runner->stop());
  ASSERT_GE(list.size(), 2u);
  EXPECT_TRUE(list[1].ok);
  EXPECT_EQ(list[1].error, std::nullopt);
  EXPECT_EQ(gateway->pushes, 1);
  EXPECT_EQ(service->kv.at("cursor:sp"), "0");
  EXPECT_FALSE(service->kv.contains("last_error"));
  ASSERT_EQ(service->acks.size(), 1u);
  EXPECT_EQ(service->acks[0].size(), 2u);
}

// The cursor exists and the outbox is empty, so there is nothing to push and "locked" can only
// arrive through a pull. The reported text differs from the gateway's message: the runner words
// the pause itself.
TEST(RunnerTest, LockedProbePausesSync) {
  auto service = std::make_shared<FakeService>();
  service->kv = {{"device_space_id", "sp"}, {"cursor:sp", "0"}};
  auto gateway = std::make_shared<FakeGateway>();
  gateway->pull_error = engine::GatewayError::make("locked", "需要输入加密密码或恢复密钥才能继续");
  Reports reports;
  auto runner = start(service, gateway, 0ms, 60s, reports.reporter());
  ASSERT_TRUE(runner.has_value());
  runner->run_now();
  auto list = reports.wait(2);
  EXPECT_TRUE(runner->stop());
  ASSERT_GE(list.size(), 2u);
  EXPECT_TRUE(list[1].paused);
  EXPECT_EQ(list[1].error, std::optional<std::string>("需要输入加密密码才能继续同步。"));
  EXPECT_EQ(service->kv.at("last_error"), "需要输入加密密码才能继续同步。");
}

// The start delay is an hour while wait() gives up after 30 s, so two reports can only come from
// run_now() cutting the delay short.
TEST(RunnerTest, RunNowBeforeTheStartDelayStartsAtOnce) {
  auto service = std::make_shared<FakeService>();
  Reports reports;
  auto runner = start(service, std::make_shared<FakeGateway>(), 3600s, 60s, reports.reporter());
  ASSERT_TRUE(runner.has_value());
  runner->run_now();
  EXPECT_EQ(reports.wait(2).size(), 2u);
  EXPECT_TRUE(runner->stop());
}

TEST(RunnerTest, StoppingDuringAPassWritesNothingAfterTheStop) {
  auto service = std::make_shared<FakeService>();
  service->kv = {{"device_space_id", "sp"}};
  service->commands = {command_change("a")};
  auto gateway = std::make_shared<FakeGateway>();
  gateway->hold = true;
  Reports reports;
  auto runner = start(service, gateway, 0ms, 60s, reports.reporter());
  ASSERT_TRUE(runner.has_value());
  runner->run_now();
  ASSERT_EQ(reports.wait(1).size(), 1u);  // the pass has begun and waits on the cloud
  EXPECT_FALSE(runner->stop());           // gives up after 2 s
  // Polls for at most 500 × 10 ms = 5 s. A count of 1 leaves only the test's own reference.
  gateway->release();
  // The detached thread owns the service and the gateway; once it lets go of them the pass is over.
  for (int i = 0; i < 500 && service.use_count() > 1; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(service.use_count(), 1);
  EXPECT_TRUE(service->kv_writes.empty());
  EXPECT_TRUE(service->acks.size() <= 1u);  // an acknowledgement may still land
  // Still only the start report: the abandoned pass must not announce an end.
  EXPECT_EQ(reports.wait(1).size(), 1u);
}

// The reporter is empty here, and a second stop() must succeed like the first.
TEST(RunnerTest, StopOfAnIdleRunnerIsClean) {
  auto runner = start(std::make_shared<FakeService>(), std::make_shared<FakeGateway>(), 0ms, 60s, {});
  ASSERT_TRUE(runner.has_value());
  EXPECT_TRUE(runner->stop());
  EXPECT_TRUE(runner->stop());
}

TEST(NowMsTest, IsWallClockMilliseconds) {
  const auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const auto now = now_ms();
  // The bounds also pin the unit: seconds would fall below `before`, microseconds far above the
  // one-minute margin.
  EXPECT_GE(now, before);
  EXPECT_LT(now - before, 60'000);
}

}  // namespace
}  // namespace quorvel_sync_host::runner
