/*
 * Tests the path from raw folder events to the watcher's callback, which receives a list of
 * changed bundles and a rescan flag. affected_bundles reduces paths to bundles and is tested as a
 * plain function; the Watching fixture runs the watcher against real folders; ScriptedEvents and
 * TimedEvents replace the event source to test how events are grouped into bursts. Callbacks
 * arrive while the test is waiting elsewhere, so shared state sits behind a mutex and tests wait
 * on conditions with a 20 second limit instead of sleeping.
 */
#include "quorvel_mac_core/watch.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "catalog_fake_bundles.hpp"

namespace quorvel_mac_core::watch {
namespace {

using namespace std::chrono_literals;
using testing::make_bundle;
using testing::TempTree;

// Collects what the watcher reports and lets the test wait for a condition on it.
class Reports {
 public:
  void add(const std::vector<fs::path>& bundles, bool rescan) {
    std::lock_guard lock(mutex_);
    for (const auto& b : bundles) paths_.push_back(b);
    rescans_ += rescan ? 1 : 0;
    ++calls_;
    changed_.notify_all();
  }
  // Looks at what was already reported before it sleeps, so a report that came in earlier counts
  // too. Returns false after 20 seconds. The path must be equal to a reported one; a path inside
  // the bundle does not match.
  bool wait_for_path(const fs::path& path) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return std::find(paths_.begin(), paths_.end(), path) != paths_.end(); });
  }
  bool wait_for_rescan() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return rescans_ > 0; });
  }
  // Returns a copy, so the caller can loop over it while further reports come in.
  std::vector<fs::path> paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  int rescans() {
    std::lock_guard lock(mutex_);
    return rescans_;
  }
  // Call this between the steps of a test, or a path reported for an earlier step would satisfy
  // the next wait at once.
  void clear() {
    std::lock_guard lock(mutex_);
    paths_.clear();
    rescans_ = 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<fs::path> paths_;
  int rescans_ = 0;
  int calls_ = 0;
};

// The rules by example. A path is cut back to the outermost .app below its root, so
// Instruments.app inside Xcode.app reports Xcode.app. A name starting with a dot below the root
// drops the path. An event on a root or above it cannot be tied to one bundle and asks for a
// rescan. Order follows path components: "a b.app" precedes "a.app" because a space sorts before a
// dot, and the twice-touched b.app appears once.
TEST(AffectedBundles, ReducesPathsToTheirBundles) {
  const std::vector<fs::path> roots = {"/Applications", "/Users/me/Applications"};
  struct Case {
    const char* label;
    std::vector<fs::path> paths;
    AffectedBundles expected;
  } cases[] = {
      {"many events inside one new bundle",
       {"/Applications/Foo.app", "/Applications/Foo.app/Contents/Info.plist", "/Applications/Foo.app/Contents/MacOS/x"},
       {{"/Applications/Foo.app"}, false}},
      {"hidden files and folders", {"/Applications/.DS_Store", "/Applications/.Trash/Foo.app/x"}, {{}, false}},
      {"outermost bundle below the root",
       {"/Applications/Xcode.app/Contents/Applications/Instruments.app/Contents/Info.plist"},
       {{"/Applications/Xcode.app"}, false}},
      {"new plain folder, or one that is gone",
       {"/Users/me/Applications/Gone Folder"},
       {{"/Users/me/Applications/Gone Folder"}, false}},
      {"the root itself", {"/Applications"}, {{}, true}},
      {"a folder above a root", {"/Users/me"}, {{}, true}},
      {"unrelated", {"/tmp/x.app"}, {{}, false}},
      {"sorted by components, distinct",
       {"/Applications/b.app/x", "/Applications/a b.app", "/Applications/a.app/y", "/Applications/b.app"},
       {{"/Applications/a b.app", "/Applications/a.app", "/Applications/b.app"}, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(affected_bundles(c.paths, roots), c.expected) << c.label;
}

// Uses a real tree because the path alone cannot tell a file from a folder. An existing plain file
// is dropped, whereas a folder is kept since bundles may be inside it.
TEST(AffectedBundles, PlainFilesDirectlyUnderARootAreIgnored) {
  TempTree tree;
  testing::write_bytes(tree / "readme.txt", "x");
  fs::create_directories(tree / "Folder");
  EXPECT_EQ(affected_bundles({tree / "readme.txt", tree / "Folder"}, {tree.path()}),
            (AffectedBundles{{tree / "Folder"}, false}));
}

// Declaration order matters here: watcher_ comes last and is therefore destroyed first, before
// reports_, which its callback writes to, and before the folders it watches.
class Watching : public ::testing::Test {
 protected:
  // An ASSERT in here leaves just this helper, so after a failed start the test would run on
  // without a watcher.
  void start(std::vector<fs::path> roots) {
    auto started = AppWatcher::start(std::move(roots),
                                     [this](const std::vector<fs::path>& b, bool rescan) { reports_.add(b, rescan); });
    ASSERT_TRUE(started.has_value());
    watcher_ = std::move(*started);
  }
  TempTree tree_;
  TempTree staging_;
  Reports reports_;
  std::unique_ptr<AppWatcher> watcher_;
};

TEST_F(Watching, SeesABundleCopiedInMovedAndDeleted) {
  const auto root = tree_ / "Apps";
  fs::create_directories(root / "Group/Sub");
  start({root});

  // The bundle is put together in a separate tree, so the watcher sees the copy and not the making
  // of it.
  const auto staged = make_bundle(staging_.path(), "Foo.app", {.id = "com.x.foo"});
  fs::copy(staged, root / "Group/Sub/Foo.app", fs::copy_options::recursive);
  ASSERT_TRUE(reports_.wait_for_path(root / "Group/Sub/Foo.app"));
  // The copy touches many files, yet what has been reported so far must name the bundle itself and
  // nothing inside or above it.
  for (const auto& p : reports_.paths()) EXPECT_EQ(p, root / "Group/Sub/Foo.app");
  EXPECT_EQ(reports_.rescans(), 0);

  reports_.clear();
  fs::rename(root / "Group/Sub/Foo.app", root / "Bar.app");
  ASSERT_TRUE(reports_.wait_for_path(root / "Bar.app"));
  // A move changes two places, so the old path has to be reported as well; otherwise the vanished
  // bundle would stay known.
  ASSERT_TRUE(reports_.wait_for_path(root / "Group/Sub/Foo.app"));

  reports_.clear();
  // A write deep inside the bundle has to surface as a change of the bundle.
  testing::write_bytes(root / "Bar.app/Contents/Info.plist", testing::xml_plist({}));
  ASSERT_TRUE(reports_.wait_for_path(root / "Bar.app"));

  reports_.clear();
  fs::remove_all(root / "Bar.app");
  ASSERT_TRUE(reports_.wait_for_path(root / "Bar.app"));
  EXPECT_EQ(reports_.rescans(), 0);
}

TEST_F(Watching, SeesBundlesInFoldersThatAppearLater) {
  const auto root = tree_ / "Apps";
  fs::create_directories(root);
  start({root});
  // Two levels are made in one call. Inotify watches single folders, so Inner may exist before a
  // watch on New is in place and give no event of its own; the watcher has to look inside New to
  // find it.
  fs::create_directories(root / "New/Inner");
  ASSERT_TRUE(reports_.wait_for_path(root / "New"));
  // The new folders are watched now, so a bundle arriving deep inside them is seen.
  make_bundle(root / "New/Inner", "Late.app", {.id = "com.x.late"});
  ASSERT_TRUE(reports_.wait_for_path(root / "New/Inner/Late.app"));
}

// A lost root takes an unknown set of bundles with it, so the report is a rescan and not a list of
// paths.
TEST_F(Watching, LosingARootAsksForARescan) {
  const auto root = tree_ / "Apps";
  fs::create_directories(root);
  start({root});
  fs::remove_all(root);
  EXPECT_TRUE(reports_.wait_for_rescan());
}

TEST_F(Watching, ARootMadeAgainIsWatchedAgain) {
  const auto root = tree_ / "Apps";
  fs::create_directories(root);
  start({root});
  fs::remove_all(root);
  // The new folder has the same path but is a different one to the system, and the old watch does
  // not carry over to it. Waiting for the rescan before adding a bundle gives the watcher time to
  // set up the new watch.
  fs::create_directories(root);
  ASSERT_TRUE(reports_.wait_for_rescan());
  make_bundle(root, "Back.app", {.id = "com.x.back"});
  EXPECT_TRUE(reports_.wait_for_path(root / "Back.app"));
}

TEST_F(Watching, AWatchRefusedAtTheSystemLimitIsReported) {
  const auto root = tree_ / "Apps";
  fs::create_directories(root / "A");
  fs::create_directories(root / "B");
  auto full = watch_folders({root});
  ASSERT_TRUE(full.has_value());
  EXPECT_TRUE((*full)->watches_everything());

  int added = 0;
  auto limited = watch_folders({root}, [&](int fd, const char* path, std::uint32_t mask) {
    if (++added > 1) {
      errno = ENOSPC;
      return -1;
    }
    return ::inotify_add_watch(fd, path, mask);
  });
  ASSERT_TRUE(limited.has_value());
  EXPECT_FALSE((*limited)->watches_everything());

  // Another refusal is not the limit.
  auto denied = watch_folders({root}, [](int, const char*, std::uint32_t) {
    errno = EACCES;
    return -1;
  });
  ASSERT_TRUE(denied.has_value());
  // Every watch was refused here and the answer is still true, so this flag speaks of the limit
  // and not of full coverage.
  EXPECT_TRUE((*denied)->watches_everything());
}

// The bundle is made through the real folder, but the report must use the link's path, the one the
// caller configured and can match against.
TEST_F(Watching, ALinkedRootReportsUnderItsConfiguredPath) {
  fs::create_directories(tree_ / "Real");
  fs::create_directory_symlink(tree_ / "Real", tree_ / "Link");
  start({tree_ / "Link"});
  make_bundle(tree_ / "Real", "Via.app", {.id = "com.x.via"});
  ASSERT_TRUE(reports_.wait_for_path(tree_ / "Link/Via.app"));
}

// Hands out scripted batches of events at once, then waits like a quiet file system until closed.
class ScriptedEvents : public FolderEvents {
 public:
  explicit ScriptedEvents(std::vector<std::vector<FolderEvent>> batches) : batches_(std::move(batches)) {}
  // Queued batches are handed out at once, whatever the limit. A negative limit means wait until
  // closed, and another value is a real wait of at most that long. Once closed, remaining batches
  // are held back and the result is closed, even if the limit ran out too.
  Wait next(std::chrono::milliseconds limit, std::vector<FolderEvent>& out) override {
    std::unique_lock lock(mutex_);
    if (!closed_ && !batches_.empty()) {
      out = batches_.front();
      batches_.erase(batches_.begin());
      return Wait::events;
    }
    auto stop = [&] { return closed_; };
    if (limit.count() < 0) {
      idle_ = true;  // back between bursts with nothing left to hand out
      cv_.notify_all();
      cv_.wait(lock, stop);
    } else {
      cv_.wait_for(lock, limit, stop);
    }
    return closed_ ? Wait::closed : Wait::timeout;
  }
  void close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
  }
  // Waits until every batch was taken and the watcher waits for a new burst.
  bool wait_idle() {
    std::unique_lock lock(mutex_);
    // Idle is set when an unlimited wait finds the queue empty, which happens after the last burst
    // has ended. Counting callbacks before that would be too early.
    return cv_.wait_for(lock, 20s, [&] { return idle_ && batches_.empty(); });
  }

 private:
  std::mutex mutex_;
  // Both the watcher inside next and the test inside wait_idle sleep on this one variable, hence
  // notify_all.
  std::condition_variable cv_;
  std::vector<std::vector<FolderEvent>> batches_;
  bool closed_ = false;
  bool idle_ = false;
};

// The batches follow each other without a pause, so the first case is one burst: A, an error and B
// give one callback with both bundles and the rescan flag. Lost events cause a callback even with
// no bundle to name, while bursts of mere access or hidden files cause none.
TEST(WatcherBursts, OneCallbackPerBurstAndLostEventsMeanRescan) {
  using Kind = FolderEvent::Kind;
  const fs::path root = "/Apps";
  struct Case {
    const char* label;
    std::vector<std::vector<FolderEvent>> batches;
    int calls;
    std::vector<fs::path> bundles;
    int rescans;
  } cases[] = {
      {"an error between events",
       {{{Kind::change, {"/Apps/A.app/Contents/Info.plist"}}}, {{Kind::error, {}}}, {{Kind::change, {"/Apps/B.app"}}}},
       1,
       {"/Apps/A.app", "/Apps/B.app"},
       1},
      {"dropped events alone", {{{Kind::must_rescan, {}}}}, 1, {}, 1},
      {"access only", {{{Kind::access, {"/Apps/C.app/Contents/Info.plist"}}}}, 0, {}, 0},
      {"hidden files only", {{{Kind::change, {"/Apps/.DS_Store"}}}}, 0, {}, 0},
  };
  for (auto& c : cases) {
    Reports reports;
    std::mutex mutex;
    int calls = 0;
    auto events = std::make_unique<ScriptedEvents>(c.batches);
    // Ownership moves to the watcher below. This pointer stays usable until the watcher is reset
    // and must not be touched afterwards.
    ScriptedEvents* script = events.get();
    auto started = AppWatcher::start(std::move(events), {root}, [&](const std::vector<fs::path>& b, bool rescan) {
      reports.add(b, rescan);
      std::lock_guard lock(mutex);
      ++calls;
    });
    ASSERT_TRUE(started.has_value()) << c.label;
    ASSERT_TRUE(script->wait_idle()) << c.label;
    // Dropping the watcher comes before the checks because calls is then read without the mutex,
    // which relies on no callback running any more.
    started->reset();
    EXPECT_EQ(calls, c.calls) << c.label;
    EXPECT_EQ(reports.paths(), c.bundles) << c.label;
    EXPECT_EQ(reports.rescans(), c.rescans) << c.label;
  }
}

// Events that arrive at set times on a clock of their own: waiting moves the clock on, by the time to the next
// event when it comes within the wait, else by the whole wait.
class TimedEvents final : public FolderEvents {
 public:
  struct Arrival {
    std::chrono::milliseconds at;
    fs::path path;
  };
  explicit TimedEvents(std::vector<Arrival> arrivals) : arrivals_(std::move(arrivals)) {}

  std::chrono::steady_clock::time_point now() const {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::time_point(clock_);
  }
  // Simulates time without sleeping. An event due within the limit, its last millisecond included,
  // moves the clock to its arrival; otherwise the clock moves by the whole limit and the wait
  // times out. With no events left, an unlimited wait marks the script as drained and blocks until
  // closed.
  Wait next(std::chrono::milliseconds limit, std::vector<FolderEvent>& out) override {
    std::unique_lock lock(mutex_);
    if (closed_) return Wait::closed;
    if (next_ < arrivals_.size() && (limit.count() < 0 || arrivals_[next_].at <= clock_ + limit)) {
      // Taking the larger value keeps the clock from running backwards when an event's time has
      // already passed.
      clock_ = std::max(clock_, arrivals_[next_].at);
      out.push_back({FolderEvent::Kind::change, {arrivals_[next_].path}});
      ++next_;
      return Wait::events;
    }
    if (limit.count() < 0) {
      drained_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return closed_; });
      return Wait::closed;
    }
    clock_ += limit;
    return Wait::timeout;
  }
  void close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  bool wait_drained() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return drained_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Arrival> arrivals_;
  std::size_t next_ = 0;
  std::chrono::milliseconds clock_{0};
  bool closed_ = false;
  bool drained_ = false;
};

// In the first case events at 0, 290, 580 and 870 ms keep the burst open, but it must end at 1000,
// so 130 ms remain after the fourth and the event at 1160 starts a new burst. With a gap of 301
// the wait from 0 ends at 300, just before the event. With a gap of 300 the event falls on the end
// of the wait and still counts.
TEST(WatcherBursts, ABurstEnds300MsAfterItsLastEventOrOneSecondAfterItsFirst) {
  using ms = std::chrono::milliseconds;
  const fs::path root = "/Apps";
  auto app = [&](int n) { return root / ("A" + std::to_string(n) + ".app"); };
  struct Case {
    const char* label;
    std::vector<TimedEvents::Arrival> arrivals;
    std::vector<std::vector<fs::path>> bursts;
  } cases[] = {
      {"gaps of 290 ms run into the one-second limit",
       {{ms(0), app(1)}, {ms(290), app(2)}, {ms(580), app(3)}, {ms(870), app(4)}, {ms(1160), app(5)}},
       {{app(1), app(2), app(3), app(4)}, {app(5)}}},
      {"a gap of 301 ms ends the burst", {{ms(0), app(1)}, {ms(301), app(2)}}, {{app(1)}, {app(2)}}},
      {"a gap of exactly 300 ms still belongs to it", {{ms(0), app(1)}, {ms(300), app(2)}}, {{app(1), app(2)}}},
  };
  for (auto& c : cases) {
    std::mutex mutex;
    std::vector<std::vector<fs::path>> bursts;
    auto events = std::make_unique<TimedEvents>(c.arrivals);
    // The watcher owns the events, yet its clock callback reads the time through this pointer, so
    // waits and time measurements share one simulated clock.
    TimedEvents* timed = events.get();
    auto started = AppWatcher::start(
        std::move(events), {root},
        [&](const std::vector<fs::path>& b, bool) {
          std::lock_guard lock(mutex);
          bursts.push_back(b);
        },
        [timed] { return timed->now(); });
    ASSERT_TRUE(started.has_value()) << c.label;
    ASSERT_TRUE(timed->wait_drained()) << c.label;
    started->reset();
    EXPECT_EQ(bursts, c.bursts) << c.label;
  }
}

// The callback destroys the very watcher that is calling it. A destructor that waited for the
// running callback would wait for itself here.
TEST(WatcherLifetime, DroppingInsideTheCallbackDoesNotDeadlock) {
  TempTree tree;
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  std::unique_ptr<AppWatcher> watcher;
  auto started = AppWatcher::start({tree.path()}, [&](const std::vector<fs::path>&, bool) {
    std::unique_ptr<AppWatcher> dropping;
    {
      std::lock_guard lock(mutex);
      // Moved out under the mutex and destroyed after it is released, so the destructor does not
      // run with the lock held. A later callback would find watcher empty, and resetting an empty
      // pointer does nothing.
      dropping = std::move(watcher);
    }
    dropping.reset();
    std::lock_guard lock(mutex);
    done = true;
    done_cv.notify_all();
  });
  ASSERT_TRUE(started.has_value());
  {
    std::lock_guard lock(mutex);
    watcher = std::move(*started);
  }
  // The trigger comes after the watcher has been stored; a callback before that would find nothing
  // to drop.
  fs::create_directories(tree / "Trigger");
  std::unique_lock lock(mutex);
  EXPECT_TRUE(done_cv.wait_for(lock, 20s, [&] { return done; }));
}

// A missing root is no error as long as it can be skipped. Dropping must also end a watcher that
// is blocked waiting for events which do not come.
TEST(WatcherLifetime, DroppingWhileIdleReturnsAndMissingRootsAreSkipped) {
  TempTree tree;
  auto started = AppWatcher::start({tree / "missing", tree.path()}, [](const std::vector<fs::path>&, bool) {});
  ASSERT_TRUE(started.has_value());
  started->reset();
}

}  // namespace
}  // namespace quorvel_mac_core::watch
