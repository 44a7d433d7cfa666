// Closing while a background step still holds the engine: close returns only once the engine's databases are
// closed and its threads have ended.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

// The kernel's name of a thread, from its folder under /proc.
std::string thread_name(const fs::path& task) {
  std::string name = read_text(task / "comm");
  if (name.ends_with('\n')) name.pop_back();
  return name;
}

// Holds the first scan inside its "catalog_changed" event until close has taken the handle, so the scan thread
// goes on with the engine in hand while close runs.
struct ScanInFlight {
  std::atomic<void*> handle{nullptr};
  std::mutex mutex;
  std::condition_variable held_changed;
  bool held = false;

  static void deliver(void* ctx, const char* text) {
    auto* self = static_cast<ScanInFlight*>(ctx);
    if (thread_name("/proc/thread-self") != "quorvel-scan") return;
    if (Json::parse(text, nullptr, false).value("type", "") != "catalog_changed") return;
    {
      std::lock_guard lock(self->mutex);
      if (self->held) return;
      self->held = true;
    }
    self->held_changed.notify_all();
    for (;;) {
      void* handle = self->handle.load();
      if (handle != nullptr && Json::parse(take(qv_call(handle, "engine.info", "{}")))["ok"] == false) return;
      std::this_thread::yield();
    }
  }

  void wait_until_held() {
    std::unique_lock lock(mutex);
    held_changed.wait(lock, [&] { return held; });
  }
};

// Names of this process's threads that the engine started: theirs begin "quorvel-", this program's do not.
std::vector<std::string> engine_threads() {
  std::vector<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name = thread_name(task.path());
    if (name.starts_with("quorvel-")) names.push_back(name);
  }
  return names;
}

// Files of `folder` this process still has open.
std::vector<std::string> open_files_in(const fs::path& folder) {
  std::vector<std::string> open;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(fd.path(), ec);
    if (!ec && target.string().starts_with(folder.string() + "/")) open.push_back(target.filename());
  }
  return open;
}

class CloseTest : public EngineTest {};

TEST_F(CloseTest, ReturnsOnlyOnceDatabasesAreClosedAndThreadsEnded) {
  const fs::path folder = fs::canonical(home.path());
  // Every round's context lives to the end of the test, so an event that came after close could do no harm.
  std::vector<std::unique_ptr<ScanInFlight>> rounds;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScanInFlight& scan = *rounds.emplace_back(std::make_unique<ScanInFlight>());
    char* err = nullptr;
    void* opened = qv_engine_open(config().dump().c_str(), &ScanInFlight::deliver, &scan, &err);
    ASSERT_NE(opened, nullptr) << (err ? err : "");
    scan.handle = opened;
    scan.wait_until_held();
    qv_engine_close(opened);

    EXPECT_EQ(open_files_in(folder), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(data_dir / "mac.db-wal"));
    EXPECT_FALSE(fs::exists(data_dir / "mac.db-shm"));
    EXPECT_EQ(engine_threads(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quorvel_test
