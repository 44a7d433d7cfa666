// The real program under openbox on a private Xvfb, the account window by keyboard: opened by its URL it has the
// keyboard in the e-mail field, typing fills it, and Return there sends the code as the button would (here to a
// sync service that cannot be reached, so the window's notice says so) while the keyboard stays in the field; Tab
// then reaches 发送验证码. Read over AT-SPI by the identifiers; a screenshot goes under the build folder. Skipped,
// with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "openbox_desktop.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class AccountKeyboardEndToEnd : public OpenboxEndToEndTest {
 protected:
  AccountKeyboardEndToEnd() : OpenboxEndToEndTest("account-keys", Accessibility::widgets, "account.window") {}
};

TEST_F(AccountKeyboardEndToEnd, OpensInTheEmailFieldWhereReturnSends) {
  // Nothing listens on port 1 of the loopback: the helper's call fails at once.
  app_.emplace(
      quorvel({"--test-hotkey", "--no-open", "--perf-log", perfLog().string(), "--sync-server", "http://127.0.0.1:1"}),
      environment(), log());
  ASSERT_TRUE(app_->started());
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ready") > 0; })) << readFile(log());
  Child second = start({"--sync-server", "http://127.0.0.1:1", "quorvel-dev://account"}, root() / "second.log");
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
  const std::string window = tools().waitForWindow("账户与同步");
  ASSERT_FALSE(window.empty()) << readFile(log());
  ASSERT_TRUE(tools().waitForKeyboard(window));
  ASSERT_TRUE(waitFor([&] { return focused("account.login.email"); }))
      << "the window opened with the keyboard elsewhere";

  tools().xdotool({"type", "--delay", "20", "li.lei@example.com"});
  ASSERT_TRUE(widgets().textBecomes("account.login.email", "li.lei@example.com"));
  EXPECT_FALSE(widgets().find("account.info"));
  tools().xdotool({"key", "Return"});
  ASSERT_TRUE(widgets().showing("account.info")) << "Return sent nothing: " << readFile(log());
  EXPECT_TRUE(focused("account.login.email"));
  tools().xdotool({"key", "Tab"});
  EXPECT_TRUE(waitFor([&] { return focused("account.login.sendCode"); })) << "Tab from the field went elsewhere";
  EXPECT_TRUE(fs::exists(tools().screenshot(fs::path("account") / "keyboard-e2e-send-failed.png", window)));

  app_->terminate();
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
