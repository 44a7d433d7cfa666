// A bundle whose files are not what they claim to be: the engine answers at once instead of waiting on them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class UnsafeBundleTest : public EngineTest {};

TEST_F(UnsafeBundleTest, DroppedAppWhoseInfoPlistIsAFifoIsRefusedAtOnce) {
  open();
  const fs::path fifo = home / "x/A.app/Contents/Info.plist";
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // What the URL quorvel-dev://add?path=/x/A.app asks of the engine, on a thread of its own: when the call does
  // not come back within a generous wait, writers opened on the FIFO release it so the test fails, not hangs.
  std::promise<Json> answered;
  auto answer = answered.get_future();
  std::thread caller([&] {
    answered.set_value(call("review.open", {{"source", "drop"}, {"paths", {(home / "x/A.app").string()}}}));
  });
  const bool prompt = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  }
  caller.join();
  EXPECT_TRUE(prompt);

  const Json state = answer.get();
  ASSERT_EQ(state["ok"], true) << state;
  const Json& rows = state["data"]["rows"];
  ASSERT_EQ(rows.size(), 1u) << state;
  EXPECT_EQ(rows[0]["reason"], "无法读取应用“A.app”的信息");
  EXPECT_EQ(rows[0]["command"], nullptr);
}

// An Info.plist nested 200,000 arrays deep, in a folder that is scanned at every start and dropped as well: it
// reads as no application, and the engine goes on with the others.
TEST_F(UnsafeBundleTest, AnAppWhoseInfoPlistNestsTooDeeplyIsNoAppAndTheOthersStay) {
  const fs::path apps = home / "Apps";
  make_app(apps, "Notes", "com.apple.Notes");
  std::string deep =
      "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.deep</string>"
      "<key>Deep</key>";
  for (int i = 0; i < 200'000; ++i) deep += "<array>";
  write_text(apps / "Deep.app/Contents/Info.plist", deep);

  open({{"roots_override", {apps.string()}}});
  ok("catalog.rescan");
  EXPECT_EQ(ok("commands.draft_for_item", {{"key", "app:com.apple.Notes"}})["title"], "Notes");
  EXPECT_EQ(error("commands.draft_for_item", {{"key", "app:com.example.deep"}})["code"], "not_found");
  const Json state = ok("review.open", {{"source", "drop"}, {"paths", {(apps / "Deep.app").string()}}});
  ASSERT_EQ(state["rows"].size(), 1u) << state;
  EXPECT_EQ(state["rows"][0]["reason"], "无法读取应用“Deep.app”的信息");
}

}  // namespace
}  // namespace quorvel_test
