// The single-instance lock, the messages of a second start, and the channel that carries them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "quorvel_app/platform/data_folder.hpp"
#include "quorvel_app/platform/instance_channel.hpp"
#include "quorvel_app/platform/instance_lock.hpp"
#include "quorvel_app/platform/instance_message.hpp"

namespace quorvel_app::platform {
namespace {

namespace fs = std::filesystem;

// Checks how one start of the program claims a data folder and how a later start hands its
// requests over. A lock in the folder decides who runs; arguments become URL or reopen requests,
// are encoded as lines of text and travel through a Unix socket in the same folder. The server
// works on the Qt event loop, so tests that need its answer forward from a second thread while the
// test thread spins the loop. Tests that touch the disk use a temporary folder named with the
// process id, removed before and after.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_((fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string()) {
    fs::remove_all(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Names the options whose next argument is their value, so that requestsFromArguments does not
// take that value for a request.
bool takesValue(std::string_view argument) { return argument == "--data-dir" || argument == "--perf-log"; }

// A given folder is used as it stands, even a relative one. Without it the path is built from the
// home folder, and a null home adds nothing in front, which leaves a path from the root.
TEST(DataFolder, FollowsTheEngineRule) {
  EXPECT_EQ(resolveDataFolder("dev", std::string("rel/dir"), "/home/u"), "rel/dir");
  EXPECT_EQ(resolveDataFolder("prod", std::nullopt, "/home/u"), "/home/u/Library/Application Support/Quorvel");
  EXPECT_EQ(resolveDataFolder("dev", std::nullopt, "/home/u"), "/home/u/Library/Application Support/Quorvel-Dev");
  EXPECT_EQ(resolveDataFolder("dev", std::nullopt, nullptr), "/Library/Application Support/Quorvel-Dev");
}

TEST(InstanceLock, SecondLockOfTheSameFolderIsHeldAndTheFileIsPrivate) {
  TempFolder folder("quorvel-lock");
  ASSERT_EQ(acquireInstanceLock(folder.path() + "/nested"), LockOutcome::acquired);
  // This attempt comes from the same process and must count as held too; a POSIX record lock,
  // which belongs to the process, would let it through. It also shows that the lock stays held
  // after the first call has returned.
  EXPECT_EQ(acquireInstanceLock(folder.path() + "/nested"), LockOutcome::held);
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() + "/nested/.quorvel.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The lock comes before the engine, so it makes the data folder: for its owner alone, and so every parent it made;
// a folder that exists keeps the mode it has.
TEST(InstanceLock, ANewDataFolderAndTheParentsMadeForItAreTheOwnersAlone) {
  TempFolder folder("quorvel-lock-modes");
  // Under this mask a plain mkdir would give 0755, so the 0700 expected below has to come from the
  // lock's own code. The mask is process-wide: the acquire is checked with EXPECT, not ASSERT, so
  // that a failure still reaches the line that puts the old mask back.
  const mode_t previous = ::umask(022);
  fs::create_directories(folder.path() + "/open");
  ::chmod((folder.path() + "/open").c_str(), 0755);
  EXPECT_EQ(acquireInstanceLock(folder.path() + "/open/Library/Application Support/Quorvel-Dev"),
            LockOutcome::acquired);
  ::umask(previous);
  const auto modeOf = [&](const std::string& relative) {
    struct stat info {};
    EXPECT_EQ(::stat((folder.path() + relative).c_str(), &info), 0) << relative;
    // The wider mask also covers the set-id and sticky bits, so a stray one fails the comparison.
    return info.st_mode & 07777;
  };
  EXPECT_EQ(modeOf("/open"), 0755u);
  EXPECT_EQ(modeOf("/open/Library"), 0700u);
  EXPECT_EQ(modeOf("/open/Library/Application Support"), 0700u);
  EXPECT_EQ(modeOf("/open/Library/Application Support/Quorvel-Dev"), 0700u);
}

// Only a lock that another process holds means another instance: a folder that cannot carry the lock says so.
TEST(InstanceLock, AFolderThatCannotHoldTheLockIsAFailureNotAnotherInstance) {
  TempFolder folder("quorvel-lock-file");
  fs::create_directories(fs::path(folder.path()).parent_path());
  {
    std::FILE* f = std::fopen(folder.path().c_str(), "w");
    std::fclose(f);
  }  // a file where the folder should be
  EXPECT_EQ(acquireInstanceLock(folder.path()), LockOutcome::failed);
  // Here the folder would have to be made beneath a plain file, which must be reported the same
  // way.
  EXPECT_EQ(acquireInstanceLock(folder.path() + "/nested"), LockOutcome::failed);
}

TEST(InstanceLock, AReadOnlyFolderIsDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempFolder folder("quorvel-lock-readonly");
  fs::create_directories(folder.path());
  ::chmod(folder.path().c_str(), 0500);
  // Mode 0500 lets the owner list and enter the folder but not create the lock file in it. That
  // has an outcome of its own, apart from failed.
  EXPECT_EQ(acquireInstanceLock(folder.path()), LockOutcome::denied);
  ::chmod(folder.path().c_str(), 0700);
}

TEST(InstanceMessage, ArgumentsBecomeUrlsOrReopen) {
  // "x:y" is skipped as the value of --data-dir, and "--no-open" and "plain" are dropped because
  // they are no URLs. The two URLs remain, in the order they were given.
  const auto urls = requestsFromArguments(
      {"--data-dir", "x:y", "quorvel-dev://show?q=1", "--no-open", "quorvel-dev://settings", "plain"}, takesValue);
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(std::get<UrlRequest>(urls[0]).url, "quorvel-dev://show?q=1");
  EXPECT_EQ(std::get<UrlRequest>(urls[1]).url, "quorvel-dev://settings");

  // The only URL here is the value of --perf-log, so no URL is left and the result is a single
  // reopen.
  const auto reopen = requestsFromArguments({"--perf-log", "quorvel://x"}, takesValue);
  ASSERT_EQ(reopen.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ReopenRequest>(reopen[0]));
}

TEST(InstanceMessage, RoundTripsAndRefusesMalformedDeliveries) {
  // Percent escapes pass through unchanged, and each request takes one line that ends in a line
  // break.
  const std::vector<InstanceRequest> requests{UrlRequest{"quorvel://show?q=%E4%BD%A0"}, ReopenRequest{}};
  const auto bytes = encodeRequests(requests);
  EXPECT_EQ(bytes, "url quorvel://show?q=%E4%BD%A0\nreopen\n");
  EXPECT_EQ(decodeRequests(bytes), std::optional(requests));

  EXPECT_EQ(encodeRequests({UrlRequest{"quorvel://a\nreopen"}}), "");  // a line break cannot smuggle a request
  // In turn: no final line break, a URL without text, an unknown word, and a good line before a
  // bad one. The last shows that one bad line rejects the whole message instead of delivering the
  // part before it.
  for (std::string_view bad : {"reopen", "url \n", "open\n", "url a\nbogus\n"}) {
    EXPECT_EQ(decodeRequests(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(decodeRequests(std::string(kMaxInstanceMessageBytes + 1, 'a')), std::nullopt);
  // An empty message is well formed and carries no requests; nullopt is kept for refused ones.
  EXPECT_EQ(decodeRequests(""), std::optional(std::vector<InstanceRequest>{}));
}

// Runs the event loop until `done` or five seconds pass.
template <class Done>
void spinUntil(Done done) {
  // Running out of time is not reported, so callers check the result themselves afterwards.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(InstanceChannel, ForwardReachesTheRunningInstance) {
  TempFolder folder("quorvel-channel");
  fs::create_directories(folder.path());
  std::vector<InstanceRequest> received;
  InstanceChannelServer server([&](const std::vector<InstanceRequest>& requests) { received = requests; });
  ASSERT_TRUE(server.listen(folder.path()));
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() + "/.quorvel.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ForwardOutcome outcome = ForwardOutcome::refused;
  // outcome is a plain variable: the second thread writes it before it sets finished, and the test
  // reads it only after the join.
  std::atomic<bool> finished = false;
  std::thread second([&] {
    outcome = forwardToRunningInstance(folder.path(), {UrlRequest{"quorvel-dev://show?q=x"}});
    finished = true;
  });
  // Joining straight away would block the thread whose event loop the server needs to receive the
  // message.
  spinUntil([&] { return finished.load(); });
  second.join();
  EXPECT_EQ(outcome, ForwardOutcome::delivered);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(std::get<UrlRequest>(received[0]).url, "quorvel-dev://show?q=x");
}

// The instance that holds the lock may still be starting: the second start waits for its socket, stale or missing.
// The listener comes up only once the second start has found nobody and is about to try again.
TEST(InstanceChannel, ForwardWaitsForAnInstanceThatStartsListeningLater) {
  for (const bool staleSocket : {true, false}) {
    TempFolder folder("quorvel-channel-later");
    fs::create_directories(folder.path());
    if (staleSocket) {
      // What a crashed instance leaves: a socket file that nobody listens on.
      const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      (folder.path() + "/.quorvel.sock").copy(address.sun_path, sizeof address.sun_path - 1);
      // Binding creates the socket file and the close leaves it in place. As nobody ever listened
      // on it, a connection is refused, while in the other round the file is not there at all.
      ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ::close(stale);
    }
    std::atomic<bool> waiting = false;
    std::atomic<bool> finished = false;
    std::promise<void> listening;
    const std::shared_future<void> listened = listening.get_future().share();
    ForwardOutcome outcome = ForwardOutcome::refused;
    // A time-out far beyond the test's own pace: only the order of the events decides.
    std::thread second([&] {
      // The last argument is called on the second thread once a try has found nobody. It holds
      // that thread until the listener is up, so the next try cannot come too early.
      outcome = forwardToRunningInstance(folder.path(), {ReopenRequest{}}, 60'000, [&] {
        waiting = true;
        listened.wait();
      });
      finished = true;
    });
    // Also ends on finished, so a forward that gives up without ever waiting is noticed at once.
    spinUntil([&] { return waiting.load() || finished.load(); });
    const bool waitedForTheListener = waiting.load();
    int deliveries = 0;
    InstanceChannelServer server([&](const std::vector<InstanceRequest>&) { ++deliveries; });
    // Kept and asserted only after the join: returning here would destroy a thread that is still
    // joinable, which ends the process, and the second start would still be waiting for the
    // promise.
    const bool listens = server.listen(folder.path());
    listening.set_value();
    spinUntil([&] { return finished.load(); });
    second.join();
    ASSERT_TRUE(listens) << staleSocket;
    EXPECT_TRUE(waitedForTheListener) << "gave up before anybody listened; stale socket: " << staleSocket;
    EXPECT_EQ(outcome, ForwardOutcome::delivered) << staleSocket;
    EXPECT_EQ(deliveries, 1) << staleSocket;
  }
}

TEST(InstanceChannel, LongFolderPathsStillWork) {
  TempFolder folder("quorvel-channel-long");
  // These two names add 122 characters with their slashes, more than the 108 bytes Linux has for a
  // socket address's path, so the full socket path cannot be put there directly.
  const std::string deep = folder.path() + "/" + std::string(60, 'a') + "/" + std::string(60, 'b');
  fs::create_directories(deep);
  int deliveries = 0;
  InstanceChannelServer server([&](const std::vector<InstanceRequest>&) { ++deliveries; });
  ASSERT_TRUE(server.listen(deep));
  std::atomic<bool> finished = false;
  ForwardOutcome outcome = ForwardOutcome::refused;
  std::thread second([&] {
    outcome = forwardToRunningInstance(deep, {ReopenRequest{}});
    finished = true;
  });
  spinUntil([&] { return finished.load(); });
  second.join();
  EXPECT_EQ(outcome, ForwardOutcome::delivered);
  EXPECT_EQ(deliveries, 1);
}

TEST(InstanceChannel, NoInstanceWhenNothingListens) {
  TempFolder folder("quorvel-channel-none");
  fs::create_directories(folder.path());
  // Called on the test thread, since no server here needs the event loop.
  EXPECT_EQ(forwardToRunningInstance(folder.path(), {ReopenRequest{}}), ForwardOutcome::noInstance);
}

// A client socket connected to the instance's channel in `folder`, non-blocking; -1 when it cannot connect.
int connectIdle(const std::string& folder) {
  // Non-blocking, so that connecting to a full queue fails at once and closedByPeer can ask
  // without waiting.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = folder + "/.quorvel.sock";
  // The address was zeroed and the last byte is left alone, so the path stays terminated; a longer
  // one is cut.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the other end has closed the connection (nothing was ever sent on it).
bool closedByPeer(int fd) {
  char byte = 0;
  // recv gives 0 only at the end of the stream. On a connection that is still open but silent it
  // gives -1 at once, which counts as not closed.
  return ::recv(fd, &byte, 1, 0) == 0;
}

TEST(InstanceChannel, AConnectionThatSaysNothingIsDroppedAfterTheReadDeadline) {
  TempFolder folder("quorvel-channel-idle");
  fs::create_directories(folder.path());
  // 200 ms is far below the five seconds spinUntil allows.
  InstanceChannelServer server([](const std::vector<InstanceRequest>&) {}, {.readDeadlineMs = 200, .maxPeers = 32});
  ASSERT_TRUE(server.listen(folder.path()));
  const int idle = connectIdle(folder.path());
  ASSERT_GE(idle, 0);
  spinUntil([&] { return closedByPeer(idle); });
  EXPECT_TRUE(closedByPeer(idle));
  ::close(idle);
}

TEST(InstanceChannel, ConnectionsBeyondTheCapAreTurnedAwayUntilOthersGo) {
  TempFolder folder("quorvel-channel-cap");
  fs::create_directories(folder.path());
  std::size_t deliveries = 0;
  // With room for two peers and a deadline of a minute, the idle connections keep both places
  // until the test closes them.
  InstanceChannelServer server([&](const std::vector<InstanceRequest>& requests) { deliveries += requests.size(); },
                               {.readDeadlineMs = 60'000, .maxPeers = 2});
  ASSERT_TRUE(server.listen(folder.path()));
  const int first = connectIdle(folder.path());
  const int second = connectIdle(folder.path());
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  auto forward = [&] {
    std::atomic<bool> finished = false;
    ForwardOutcome outcome = ForwardOutcome::delivered;
    std::thread later([&] {
      // The time-out of 2000 ms is shorter than the five seconds of spinning, so a refusal arrives
      // while the loop still runs.
      outcome = forwardToRunningInstance(folder.path(), {ReopenRequest{}}, 2000);
      finished = true;
    });
    spinUntil([&] { return finished.load(); });
    later.join();
    return outcome;
  };
  EXPECT_EQ(forward(), ForwardOutcome::refused);
  EXPECT_EQ(deliveries, 0u);
  ::close(first);
  ::close(second);
  // No event loop runs between the two closes and this call, so the server has to free the places
  // while forward() spins.
  EXPECT_EQ(forward(), ForwardOutcome::delivered);
  EXPECT_EQ(deliveries, 1u);
}

// A listener that never accepts fills its queue; a later start gives up at its time-out instead of hanging.
TEST(InstanceChannel, ForwardGivesUpOnAListenerThatNeverAccepts) {
  TempFolder folder("quorvel-channel-stuck");
  fs::create_directories(folder.path());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  (folder.path() + "/.quorvel.sock").copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> queued;
  // Stops at the first connection that is turned away, which means the queue is full; 64 only
  // bounds the loop. A failed descriptor is never stored.
  for (int fd; queued.size() < 64 && (fd = connectIdle(folder.path())) >= 0;) queued.push_back(fd);
  // Somebody does listen, so the outcome is refused and not noInstance.
  EXPECT_EQ(forwardToRunningInstance(folder.path(), {ReopenRequest{}}, 300), ForwardOutcome::refused);
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

TEST(InstanceChannel, SocketIsRemovedWithTheServer) {
  TempFolder folder("quorvel-channel-gone");
  fs::create_directories(folder.path());
  {
    InstanceChannelServer server([](const std::vector<InstanceRequest>&) {});
    ASSERT_TRUE(server.listen(folder.path()));
  }
  // The folder itself is still there, so only the server's end can have removed the socket.
  EXPECT_FALSE(fs::exists(folder.path() + "/.quorvel.sock"));
}

}  // namespace
}  // namespace quorvel_app::platform
