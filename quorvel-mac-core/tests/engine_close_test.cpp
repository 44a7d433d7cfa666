// Close while the engine works on its application folders: a scan half-way through and the watcher's waits for
// a bundle that cannot be read stop at once. A bundle reader of the test's own holds one read until close has
// begun, so the close arrives at a known point of the work.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

#include "catalog_fake_bundles.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "support/fake_parts.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kGenerous = 60s;

// Reads bundles from the disk, except that the read `hold` picks waits until `release`, and paths `refuse`
// picks read as no bundle at all.
class HeldReader {
 public:
  std::function<bool(const fs::path& path, int nth)> hold = [](const fs::path&, int) { return false; };
  std::function<bool(const fs::path& path)> refuse = [](const fs::path&) { return false; };

  catalog::BundleReader reader() {
    return [this](const fs::path& path) -> std::optional<bundle::BundleInfo> {
      std::unique_lock lock(mutex_);
      read_.push_back(path);
      if (!held_ && hold(path, static_cast<int>(read_.size()))) {
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kGenerous, [&] { return released_; });
      }
      const bool refused = refuse(path);
      lock.unlock();
      return refused ? std::nullopt : bundle::read_bundle(path);
    };
  }
  bool wait_until_held() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGenerous, [&] { return held_; });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  std::size_t reads() {
    std::lock_guard lock(mutex_);
    return read_.size();
  }
  std::size_t reads_of(const fs::path& path) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(read_.begin(), read_.end(), path));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<fs::path> read_;
  bool held_ = false;
  bool released_ = false;
};

class EngineCloseTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(apps); }

  void open(std::uint64_t scan_delay_ms, HeldReader& reader) {
    EngineConfig config = testing::quiet_config(tmp / "data", tmp / "res");
    config.roots_override = std::vector<fs::path>{apps};
    config.scan_delay_ms = scan_delay_ms;
    auto opened = Engine::open(config, EventSink([this](const EngineEvent& e) { on_event(e); }),
                               EngineParts{std::make_shared<testing::FakePlatform>(),
                                           std::make_shared<testing::FakeSearch>(), reader.reader()});
    ASSERT_TRUE(opened) << opened.error().message;
    engine = *opened;
  }
  void on_event(const EngineEvent& e) {
    if (const auto* changed = std::get_if<events::CatalogChanged>(&e)) {
      std::lock_guard lock(mutex);
      catalog_events.push_back(changed->apps);
      events_changed.notify_all();
    }
  }
  // Closes the engine once the held read is reached; the read goes on once the close has asked everything to stop.
  void close_while_held() {
    ASSERT_TRUE(held.wait_until_held());
    std::stop_callback release_on_stop(engine->stop_token(), [this] { held.release(); });
    engine->shutdown();
  }
  void make_app(int i) {
    testing::make_bundle(apps, "App" + std::to_string(i) + ".app", {.id = "com.x.app" + std::to_string(i)});
  }
  std::size_t cached_apps() {
    auto rows = engine->with_macdb([](macdb::MacDb& db) { return db.load_app_cache(); });
    EXPECT_TRUE(rows);
    return rows ? rows->size() : 0;
  }
  bool catalog_event_with(std::uint64_t apps_count) {
    std::unique_lock lock(mutex);
    return events_changed.wait_for(lock, kGenerous, [&] {
      return std::find(catalog_events.begin(), catalog_events.end(), apps_count) != catalog_events.end();
    });
  }

  testing::TempDir tmp;
  const fs::path apps = tmp / "apps";
  HeldReader held;
  std::shared_ptr<Engine> engine;
  std::mutex mutex;
  std::condition_variable events_changed;
  std::vector<std::uint64_t> catalog_events;  // `apps` of each "catalog_changed"
};

TEST_F(EngineCloseTest, AScanStoppedHalfWayPublishesNothingAndTheNextOpenScansAgain) {
  HeldReader plain;
  for (int i = 0; i < 3; ++i) make_app(i);
  open(3'600'000, plain);
  engine->full_scan();
  ASSERT_EQ(cached_apps(), 3u);
  engine.reset();

  for (int i = 3; i < 20; ++i) make_app(i);
  held.hold = [](const fs::path&, int nth) { return nth == 10; };
  catalog_events.clear();
  open(0, held);
  close_while_held();
  EXPECT_EQ(held.reads(), 10u);
  EXPECT_EQ(engine->catalog_size(), 3u);
  EXPECT_EQ(cached_apps(), 3u);
  EXPECT_EQ(engine->last_scan_ms(), 18446744073709551615ull);
  EXPECT_FALSE(engine->scanning());
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(catalog_events.empty());
  }
  engine.reset();

  HeldReader next;
  open(0, next);
  EXPECT_TRUE(catalog_event_with(20));
  EXPECT_EQ(cached_apps(), 20u);
}

TEST_F(EngineCloseTest, CloseEndsTheWaitForARefusedBundleAtOnce) {
  const fs::path refused = apps / "Refused.app";
  held.hold = [refused](const fs::path& path, int) { return path == refused; };
  held.refuse = [refused](const fs::path& path) { return path == refused; };
  open(3'600'000, held);
  testing::make_bundle(apps, "Refused.app", {.id = "com.x.refused"});
  close_while_held();
  // The first try was held until close began; no try came after it, and nothing was read for the catalogue.
  EXPECT_EQ(held.reads_of(refused), 1u);
  EXPECT_EQ(engine->catalog_size(), 0u);
}

}  // namespace
}  // namespace quorvel_mac_core::engine
