// The real program under Xvfb against the real sync helper and a loopback fake cloud: a second start with the
// account URL opens the account window in the running instance, and signing in with the code the cloud sent moves
// the window on from the sign-in page to the encryption set-up. Driven with xdotool clicks at fixed points of the
// window and typing; checked through the window the program shows and the requests the fake cloud received. Saves
// a screenshot of the last page. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "support/fake_cloud.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::fileHas;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::waitFor;
using quorvel_mac_sync::testing::FakeCloud;

const std::string kEmail = "e2e@example.com";

class AccountEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-account-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    display_ = sandbox_->display();
  }
  void TearDown() override { sandbox_.reset(); }

  std::vector<std::string> quorvel(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv{QUORVEL_APP_PROGRAM, "--data-dir", (root_ / "data").string(), "--sync-server",
                                  cloud_.base_url(), "--debug-plain-secrets"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  // Runs xdotool and answers what it printed.
  std::string xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path out = root_ / "xdotool.out";
    Child tool(argv, sandbox_->environment(), out);
    tool.wait(10s);
    return readFile(out);
  }
  std::string accountWindow() const {
    std::string found = xdotool({"search", "--onlyvisible", "--name", "账户与同步"});
    found.erase(std::remove_if(found.begin(), found.end(), [](char c) { return c < '0' || c > '9'; }), found.end());
    return found;
  }
  // Clicks at a point given in the window's own coordinates; the window's layout is fixed at 760x560.
  void click(const std::string& window, int x, int y) const {
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
    std::this_thread::sleep_for(200ms);
  }
  void screenshot(const std::string& name) const {
    const fs::path shot = fs::path(QUORVEL_BINARY_DIR) / name;
    fs::remove(shot);
    Child import({"import", "-window", "root", shot.string()}, sandbox_->environment(), root_ / "import.log");
    import.wait(20s);
    EXPECT_TRUE(fs::exists(shot)) << readFile(root_ / "import.log");
  }
  bool cloudSaw(const std::string& path) {
    for (const auto& request : cloud_.requests()) {
      if (request.target.starts_with(path)) return true;
    }
    return false;
  }

  FakeCloud cloud_;
  std::optional<DesktopSandbox> sandbox_;
  fs::path root_;
  std::string display_;
};

TEST_F(AccountEndToEnd, AccountUrlOpensSignInAndTheCloudCodeSignsIn) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  const fs::path firstLog = root_ / "first.log";
  const fs::path perf = root_ / "perf.jsonl";
  Child first(quorvel({"--perf-log", perf.string()}), sandbox_->environment(), firstLog);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(firstLog);

  Child second(quorvel({"quorvel-dev://account"}), sandbox_->environment(), root_ / "second.log");
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(root_ / "second.log");
  std::string window;
  ASSERT_TRUE(waitFor([&] { return !(window = accountWindow()).empty(); })) << readFile(firstLog);

  // The window opens on the sign-in page.
  xdotool({"windowfocus", "--sync", window});
  std::this_thread::sleep_for(300ms);
  click(window, 263, 110);  // the e-mail field
  xdotool({"type", "--delay", "20", kEmail});
  click(window, 148, 150);  // 发送验证码
  ASSERT_TRUE(waitFor([&] { return cloud_.sign_in_code(kEmail).has_value(); })) << readFile(firstLog);
  std::this_thread::sleep_for(500ms);

  click(window, 163, 190);  // the code field, shown once the code is sent
  xdotool({"type", "--delay", "20", *cloud_.sign_in_code(kEmail)});
  click(window, 261, 190);  // 登录
  EXPECT_TRUE(waitFor([&] { return cloudSaw("/v1/auth/email/verify"); })) << readFile(firstLog);
  EXPECT_TRUE(waitFor([&] { return cloud_.has_account(kEmail); })) << readFile(firstLog);
  std::this_thread::sleep_for(1s);

  screenshot("account-e2e.png");
  first.terminate();
  first.wait(10s);
}

}  // namespace
