// The real program under Xvfb against the real sync helper and a loopback fake cloud: a second start with the
// account URL opens the account window in the running instance, where the user signs in with the code the cloud
// sent, sets up encryption (password, recovery key copied from the clipboard, four of its groups typed back, device
// name) and lands on the overview, while the cloud receives the keys and the new device. The widgets are found by
// their identifiers over AT-SPI and driven with xdotool at their centres. Saves a screenshot of each step. Skipped,
// with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "support/fake_cloud.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;
using quorvel_mac_sync::testing::FakeCloud;

const std::string kEmail = "e2e@example.com";
const std::string kPassword = "correct horse battery";
const std::string kDeviceName = "e2e-desktop";

// The decimal numbers standing in `text`, in order.
std::vector<int> numbersIn(const std::string& text) {
  std::vector<int> numbers;
  bool inNumber = false;
  for (const char c : text + ' ') {
    const bool digit = c >= '0' && c <= '9';
    if (digit && !inNumber) numbers.push_back(0);
    if (digit) numbers.back() = numbers.back() * 10 + (c - '0');
    inNumber = digit;
  }
  return numbers;
}

std::vector<std::string> splitKey(const std::string& key) {
  std::vector<std::string> groups{""};
  for (const char c : key) {
    if (c == '-') {
      groups.emplace_back();
    } else {
      groups.back() += c;
    }
  }
  return groups;
}

class AccountEndToEnd : public ProgramEndToEndTest {
 protected:
  AccountEndToEnd() : ProgramEndToEndTest("account", Accessibility::widgets, "account.window") {}

  // The program's command line against the fake cloud, followed by `arguments`.
  std::vector<std::string> withCloud(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"--sync-server", cloud_.base_url(), "--debug-plain-secrets"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
  // Replaces the field's text by `text` and waits until the field holds it.
  bool typeInto(const std::string& name, const std::string& text) const {
    if (!widgets().click(name)) return false;
    tools().xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    tools().xdotool({"type", "--delay", "20", text});
    return widgets().textBecomes(name, text);
  }
  // The description once the element shows; a note saying it does not show otherwise.
  std::string descriptionOf(const std::string& name) const {
    const auto found = widgets().showing(name);
    return found ? found->description : name + " does not show";
  }
  bool descriptionBecomes(const std::string& name, const std::string& description) const {
    return waitFor([&] {
      const auto found = widgets().find(name);
      return found && found->description == description;
    });
  }
  std::string describe(const std::string& name) const {
    const auto found = widgets().find(name);
    return found ? name + " shows: role " + found->role + ", text \"" + found->text + "\", description \"" +
                       found->description + "\", enabled " + (found->enabled ? "yes" : "no")
                 : name + " does not show";
  }

  void screenshot(const std::string& name) const {
    EXPECT_TRUE(fs::exists(tools().screenshot(fs::path("account") / name))) << name;
  }
  bool cloudSaw(const std::string& method, const std::string& path) {
    const auto requests = cloud_.requests();
    return std::any_of(requests.begin(), requests.end(), [&](const auto& request) {
      return request.method == method && request.target.starts_with(path);
    });
  }

  // Starts the program as `first`, opens the account window with a second start, signs in with the code the cloud
  // sent and sets the encryption password: the recovery key shows, not yet confirmed as saved.
  void reachTheRecoveryKey(std::optional<Child>& first, const fs::path& log) {
    first.emplace(quorvel(withCloud({"--perf-log", perfLog().string()})), environment(), log);
    ASSERT_TRUE(first->started());
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ready") > 0; })) << readFile(log);

    Child second = start(withCloud({"quorvel-dev://account"}), root() / "second.log");
    EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
    const std::string window = tools().waitForWindow("账户与同步");
    ASSERT_FALSE(window.empty()) << readFile(log);
    tools().xdotool({"windowfocus", "--sync", window});

    // Sign in with the code the cloud sent.
    ASSERT_TRUE(typeInto("account.login.email", kEmail)) << describe("account.login.email");
    ASSERT_TRUE(widgets().click("account.login.sendCode")) << describe("account.login.sendCode");
    ASSERT_TRUE(waitFor([&] { return cloud_.sign_in_code(kEmail).has_value(); })) << readFile(log);
    ASSERT_TRUE(typeInto("account.login.code", *cloud_.sign_in_code(kEmail))) << describe("account.login.code");
    screenshot("account-e2e-1-signin.png");
    ASSERT_TRUE(widgets().click("account.login.verify")) << describe("account.login.verify");
    EXPECT_TRUE(waitFor([&] { return cloudSaw("POST", "/v1/auth/email/verify"); })) << readFile(log);
    EXPECT_TRUE(waitFor([&] { return cloud_.has_account(kEmail); })) << readFile(log);

    // Step one: the encryption password, twice; the next button waits for the check of both.
    ASSERT_TRUE(typeInto("account.setup.password", kPassword)) << describe("account.setup.password") << readFile(log);
    ASSERT_TRUE(typeInto("account.setup.passwordConfirm", kPassword)) << describe("account.setup.passwordConfirm");
    ASSERT_TRUE(widgets().showingEnabled("account.setup.next")) << describe("account.setup.next");
    EXPECT_EQ(descriptionOf("account.setup.steps"), "1");
    screenshot("account-e2e-2-password.png");
    ASSERT_TRUE(widgets().click("account.setup.next"));
    ASSERT_TRUE(widgets().showing("account.setup.recoveryKey")) << describe("account.info") << readFile(log);
  }

  FakeCloud cloud_;
};

TEST_F(AccountEndToEnd, SignsInSetsUpEncryptionAndReachesTheOverview) {
  const fs::path log = root() / "first.log";
  std::optional<Child> first;
  reachTheRecoveryKey(first, log);
  if (HasFatalFailure()) return;

  // Step two: the recovery key, copied to the clipboard.
  EXPECT_EQ(descriptionOf("account.setup.steps"), "2");
  ASSERT_TRUE(widgets().click("account.setup.copy"));
  std::string key;
  ASSERT_TRUE(waitFor([&] { return !(key = tools().run({"xclip", "-o", "-selection", "clipboard"})).empty(); }));
  EXPECT_TRUE(descriptionBecomes("account.toast", "已复制，请粘贴到安全的地方保存")) << describe("account.toast");
  const std::vector<std::string> keyGroups = splitKey(key);
  ASSERT_GE(keyGroups.size(), 4u) << key;
  screenshot("account-e2e-3-recovery-key.png");
  ASSERT_TRUE(widgets().click("account.setup.next"));

  // Step three: the four groups the heading names, counted from 1.
  const auto heading = widgets().showing("account.setup.groups");
  ASSERT_TRUE(heading);
  EXPECT_EQ(descriptionOf("account.setup.steps"), "3");
  const std::vector<int> wanted = numbersIn(heading->description);
  ASSERT_EQ(wanted.size(), 4u) << heading->description;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    ASSERT_GE(wanted[i], 1) << heading->description;
    ASSERT_LE(static_cast<std::size_t>(wanted[i]), keyGroups.size()) << heading->description << " / " << key;
    const std::string field = "account.setup.confirm" + std::to_string(i + 1);
    EXPECT_EQ(descriptionOf(field), "第 " + std::to_string(wanted[i]) + " 组");
    ASSERT_TRUE(typeInto(field, keyGroups[wanted[i] - 1])) << describe(field);
  }
  screenshot("account-e2e-4-confirm.png");
  ASSERT_TRUE(widgets().click("account.setup.next"));

  // Step four: the device name, which the engine suggests, then sync starts.
  const auto deviceName = widgets().showing("account.setup.deviceName");
  ASSERT_TRUE(deviceName) << describe("account.info") << readFile(log);
  EXPECT_NE(deviceName->text, "");
  EXPECT_EQ(descriptionOf("account.setup.steps"), "4");
  ASSERT_TRUE(typeInto("account.setup.deviceName", kDeviceName)) << describe("account.setup.deviceName");
  screenshot("account-e2e-5-device.png");
  ASSERT_TRUE(widgets().click("account.setup.finish")) << describe("account.setup.finish");

  // The overview, with the keys and this device at the cloud.
  ASSERT_TRUE(widgets().showing("account.overview.syncNow")) << describe("account.info") << readFile(log);
  EXPECT_TRUE(widgets().showing("account.overview.devices"));
  EXPECT_FALSE(widgets().find("account.setup.steps"));
  EXPECT_TRUE(waitFor([&] { return cloudSaw("PUT", "/v1/keys"); }));
  EXPECT_TRUE(waitFor([&] { return cloudSaw("POST", "/v1/devices"); }));
  EXPECT_TRUE(cloud_.key_envelope(kEmail).has_value());
  EXPECT_TRUE(descriptionBecomes("account.toast", "已开通同步")) << describe("account.toast");
  screenshot("account-e2e-6-overview.png");

  first->terminate();
  EXPECT_EQ(first->wait(20s), std::optional(0)) << readFile(log);
}

// A SIGTERM while the recovery key is not yet confirmed as saved asks as closing the window does; a second one
// while that prompt is up quits at once.
TEST_F(AccountEndToEnd, ASecondSigtermWhileTheUnconfirmedKeyHoldsTheQuitQuitsAtOnce) {
  const fs::path log = root() / "first.log";
  std::optional<Child> first;
  reachTheRecoveryKey(first, log);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(first->pid(), SIGTERM), 0);
  // The prompt is a window of its own, outside the account window the widgets are read in.
  ASSERT_FALSE(tools().waitForWindow("恢复密钥还没确认保存").empty()) << readFile(log);
  screenshot("account-e2e-quit-prompt.png");
  ASSERT_EQ(::kill(first->pid(), SIGTERM), 0);
  EXPECT_EQ(first->wait(20s), std::optional(0)) << readFile(log);
  EXPECT_TRUE(fileHas(log, "quitting without waiting for the open prompt")) << readFile(log);
}

}  // namespace
