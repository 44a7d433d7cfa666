// Closing the engine through quorvel.h while a request waits on a helper that stopped reading: close ends the
// helper within its grace and the waiting call returns, however long the request.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "support/engine_fixture.hpp"

namespace {

using quorvel_test::Json;
using namespace std::chrono_literals;

// The bytes written to the process's standard input that it has not read yet.
int unread_input(pid_t pid) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int bytes = -1;
  if (::ioctl(fd, FIONREAD, &bytes) != 0) bytes = -1;
  ::close(fd);
  return bytes;
}

class EngineCloseTest : public quorvel_test::EngineTest {
 protected:
  void TearDown() override {
    EngineTest::TearDown();
    ::unsetenv("QUORVEL_FAKE_HELPER_PID_FILE");
    ::unsetenv("QUORVEL_FAKE_HELPER_STOP_READING");
  }
  pid_t helper_pid() const {
    std::ifstream in(home / "helper.pid");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
  }
};

TEST_F(EngineCloseTest, CloseReturnsWhileALongRequestWaitsOnAHelperThatStoppedReading) {
  ::setenv("QUORVEL_FAKE_HELPER_PID_FILE", (home / "helper.pid").c_str(), 1);
  ::setenv("QUORVEL_FAKE_HELPER_STOP_READING", "1", 1);
  open({{"sync_helper", QUORVEL_FAKE_HELPER}});
  void* engine = handle;
  const std::string params =
      Json{{"email", "lee@example.com"}, {"password", std::string(200'000, 'p')}}.dump();
  auto signing_in = std::async(std::launch::async, [engine, params] {
    return Json::parse(quorvel_test::take(qv_call(engine, "account.login.password", params.c_str())));
  });
  // Wait until the helper has answered the greeting and the request fills its unread input.
  const auto until = std::chrono::steady_clock::now() + 10s;
  auto writing = [&] { return helper_pid() != 0 && unread_input(helper_pid()) >= 4096; };
  while (!writing() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  const pid_t pid = helper_pid();
  ASSERT_TRUE(writing());

  auto closing = std::async(std::launch::async, [this] { close(); });
  const bool closed = closing.wait_for(10s) == std::future_status::ready;
  const bool returned = signing_in.wait_for(10s) == std::future_status::ready;
  if (!closed || !returned) ::kill(pid, SIGKILL);  // so that a failing run ends instead of hanging
  EXPECT_TRUE(closed);
  ASSERT_TRUE(returned);
  EXPECT_EQ(signing_in.get()["ok"], false);
}

}  // namespace
