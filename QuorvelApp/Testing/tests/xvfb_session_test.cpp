/*
 * These tests run against the real /tmp, the real abstract socket namespace and a real Xvfb. The
 * first takes one free display number and occupies it in turn with a lock file and with a
 * listening abstract socket, probing before and after. The second starts two servers together and
 * checks that the number of one is free again once both sessions are destroyed.
 */
#include "quorvel_app/desktop_testing/xvfb_session.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace quorvel_app::desktop_testing {
namespace {

namespace fs = std::filesystem;

// A display number nothing uses now, from the top of the range the sessions draw from.
int unusedDisplay() {
  int number = 30000;
  while (displayInUse(number)) --number;
  return number;
}

// Holds the abstract socket an X server of display `number` would listen on, as a server in another root does.
class AbstractListener {
 public:
  explicit AbstractListener(int number) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length must be exact, since every byte it covers is part of an abstract name. For
    // display 30000 the name has 21 bytes, and one more counts the leading zero byte that marks it
    // as abstract.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    // Binding is not enough: a connect to a socket that is bound but not listening is refused,
    // which displayInUse reads as free.
    listening_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(fd_, 1) == 0;
  }
  ~AbstractListener() { ::close(fd_); }
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

TEST(DisplayInUse, ALockFileOrAnAbstractSocketTakesTheNumber) {
  const int number = unusedDisplay();
  EXPECT_FALSE(displayInUse(number));

  const fs::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
  // The temporary stream closes at the end of this statement, so the file exists before the probe.
  std::ofstream(lock) << "      4242\n";
  EXPECT_TRUE(displayInUse(number));
  fs::remove(lock);

  {
    AbstractListener other(number);
    ASSERT_TRUE(other.listening());
    EXPECT_TRUE(displayInUse(number));
  }
  EXPECT_FALSE(displayInUse(number));
}

TEST(XvfbSession, TwoSessionsAtOnceHaveTheirOwnDisplaysAndGiveThemBack) {
  const fs::path log = fs::path(::testing::TempDir()) / "xvfb-session-test.log";
  int first = 0;
  {
    XvfbSession one(log);
    XvfbSession two(log);
    // This check comes before std::stoi, which throws on an empty number.
    if (!one.ready() || !two.ready()) GTEST_FAIL() << "Xvfb cannot start here";
    EXPECT_NE(one.displayNumber(), two.displayNumber());
    first = std::stoi(one.displayNumber());
    EXPECT_TRUE(displayInUse(first));
  }
  EXPECT_FALSE(displayInUse(first)) << "a stopped session leaves its lock or socket behind";
}

}  // namespace
}  // namespace quorvel_app::desktop_testing
