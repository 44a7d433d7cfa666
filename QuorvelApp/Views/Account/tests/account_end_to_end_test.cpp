// The real program under Xvfb against the real sync helper and a loopback fake cloud: a second start with the
// account URL opens the account window in the running instance, where the user signs in with the code the cloud
// sent, sets up encryption (password, recovery key copied from the clipboard, four of its groups typed back, device
// name) and lands on the overview, while the cloud receives the keys and the new device. The widgets are found by
// their identifiers over AT-SPI and driven with xdotool at their centres. Saves a screenshot of each step. Skipped,
// with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "support/fake_cloud.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvel_app::desktop_testing::AccessibilityReader;
using quorvel_app::desktop_testing::AccessibleElement;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::fileHas;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::waitFor;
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

class AccountEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-account-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    display_ = sandbox_->display();
    accessible_ = !display_.empty() && sandbox_->startAccessibility();
    if (accessible_) reader_.emplace(sandbox_->accessibilityBus());
  }
  void TearDown() override {
    reader_.reset();
    sandbox_.reset();
  }

  std::vector<std::string> quorvel(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv{QUORVEL_APP_PROGRAM, "--data-dir", (root_ / "data").string(), "--sync-server",
                                  cloud_.base_url(), "--debug-plain-secrets"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  // Runs a tool in the sandbox and answers what it printed.
  std::string run(const std::vector<std::string>& argv) const {
    const fs::path out = root_ / "tool.out";
    fs::remove(out);  // the child appends to it
    Child tool(argv, sandbox_->environment(), out);
    tool.wait(10s);
    return readFile(out);
  }
  std::string xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  std::string accountWindow() const {
    std::string found = xdotool({"search", "--onlyvisible", "--name", "账户与同步"});
    found.erase(std::remove_if(found.begin(), found.end(), [](char c) { return c < '0' || c > '9'; }), found.end());
    return found;
  }

  std::optional<AccessibleElement> element(const std::string& name) const {
    return reader_->find(name, "account.window");
  }
  // Waits until the element shows (and is enabled, when asked) and answers it then.
  std::optional<AccessibleElement> showing(const std::string& name, bool enabled = false) const {
    std::optional<AccessibleElement> found;
    waitFor([&] { return (found = element(name)) && (!enabled || found->enabled); });
    return found && (!enabled || found->enabled) ? found : std::nullopt;
  }
  // Clicks the centre of the element once it shows enabled.
  bool click(const std::string& name) const {
    const auto target = showing(name, true);
    if (!target) return false;
    xdotool({"mousemove", std::to_string(target->extents.centreX()), std::to_string(target->extents.centreY()),
             "click", "1"});
    return true;
  }
  // Replaces the field's text by `text` and waits until the field holds it.
  bool typeInto(const std::string& name, const std::string& text) const {
    if (!click(name)) return false;
    xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    xdotool({"type", "--delay", "20", text});
    return waitFor([&] {
      const auto field = element(name);
      return field && field->text == text;
    });
  }
  // The description once the element shows; a note saying it does not show otherwise.
  std::string descriptionOf(const std::string& name) const {
    const auto found = showing(name);
    return found ? found->description : name + " does not show";
  }
  bool descriptionBecomes(const std::string& name, const std::string& description) const {
    return waitFor([&] {
      const auto found = element(name);
      return found && found->description == description;
    });
  }
  std::string describe(const std::string& name) const {
    const auto found = element(name);
    return found ? name + " shows: role " + found->role + ", text \"" + found->text + "\", description \"" +
                       found->description + "\", enabled " + (found->enabled ? "yes" : "no")
                 : name + " does not show";
  }

  void screenshot(const std::string& name) const {
    const fs::path shot = fs::path(QUORVEL_BINARY_DIR) / name;
    fs::remove(shot);
    Child import({"import", "-window", "root", shot.string()}, sandbox_->environment(), root_ / "import.log");
    import.wait(20s);
    EXPECT_TRUE(fs::exists(shot)) << readFile(root_ / "import.log");
  }
  bool cloudSaw(const std::string& method, const std::string& path) {
    const auto requests = cloud_.requests();
    return std::any_of(requests.begin(), requests.end(), [&](const auto& request) {
      return request.method == method && request.target.starts_with(path);
    });
  }

  FakeCloud cloud_;
  std::optional<DesktopSandbox> sandbox_;
  std::optional<AccessibilityReader> reader_;
  fs::path root_;
  std::string display_;
  bool accessible_ = false;
};

TEST_F(AccountEndToEnd, SignsInSetsUpEncryptionAndReachesTheOverview) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  if (!accessible_) GTEST_SKIP() << "the accessibility bus cannot start here; the end-to-end test reads over it";
  ASSERT_TRUE(reader_->ready()) << "libatspi serves one accessibility bus per process: the run cannot repeat in it";
  const fs::path log = root_ / "first.log";
  const fs::path perf = root_ / "perf.jsonl";
  Child first(quorvel({"--perf-log", perf.string()}), sandbox_->environment(), log);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log);

  Child second(quorvel({"quorvel-dev://account"}), sandbox_->environment(), root_ / "second.log");
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(root_ / "second.log");
  std::string window;
  ASSERT_TRUE(waitFor([&] { return !(window = accountWindow()).empty(); })) << readFile(log);
  xdotool({"windowfocus", "--sync", window});

  // Sign in with the code the cloud sent.
  ASSERT_TRUE(typeInto("account.login.email", kEmail)) << describe("account.login.email");
  ASSERT_TRUE(click("account.login.sendCode")) << describe("account.login.sendCode");
  ASSERT_TRUE(waitFor([&] { return cloud_.sign_in_code(kEmail).has_value(); })) << readFile(log);
  ASSERT_TRUE(typeInto("account.login.code", *cloud_.sign_in_code(kEmail))) << describe("account.login.code");
  screenshot("account-e2e-1-signin.png");
  ASSERT_TRUE(click("account.login.verify")) << describe("account.login.verify");
  EXPECT_TRUE(waitFor([&] { return cloudSaw("POST", "/v1/auth/email/verify"); })) << readFile(log);
  EXPECT_TRUE(waitFor([&] { return cloud_.has_account(kEmail); })) << readFile(log);

  // Step one: the encryption password, twice; the next button waits for the check of both.
  ASSERT_TRUE(typeInto("account.setup.password", kPassword)) << describe("account.setup.password") << readFile(log);
  ASSERT_TRUE(typeInto("account.setup.passwordConfirm", kPassword)) << describe("account.setup.passwordConfirm");
  ASSERT_TRUE(showing("account.setup.next", true)) << describe("account.setup.next");
  EXPECT_EQ(descriptionOf("account.setup.steps"), "1");
  screenshot("account-e2e-2-password.png");
  ASSERT_TRUE(click("account.setup.next"));

  // Step two: the recovery key, copied to the clipboard.
  ASSERT_TRUE(showing("account.setup.recoveryKey")) << describe("account.info") << readFile(log);
  EXPECT_EQ(descriptionOf("account.setup.steps"), "2");
  ASSERT_TRUE(click("account.setup.copy"));
  std::string key;
  ASSERT_TRUE(waitFor([&] { return !(key = run({"xclip", "-o", "-selection", "clipboard"})).empty(); }));
  EXPECT_TRUE(descriptionBecomes("account.toast", "已复制，请粘贴到安全的地方保存")) << describe("account.toast");
  const std::vector<std::string> keyGroups = splitKey(key);
  ASSERT_GE(keyGroups.size(), 4u) << key;
  screenshot("account-e2e-3-recovery-key.png");
  ASSERT_TRUE(click("account.setup.next"));

  // Step three: the four groups the heading names, counted from 1.
  const auto heading = showing("account.setup.groups");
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
  ASSERT_TRUE(click("account.setup.next"));

  // Step four: the device name, which the engine suggests, then sync starts.
  const auto deviceName = showing("account.setup.deviceName");
  ASSERT_TRUE(deviceName) << describe("account.info") << readFile(log);
  EXPECT_NE(deviceName->text, "");
  EXPECT_EQ(descriptionOf("account.setup.steps"), "4");
  ASSERT_TRUE(typeInto("account.setup.deviceName", kDeviceName)) << describe("account.setup.deviceName");
  screenshot("account-e2e-5-device.png");
  ASSERT_TRUE(click("account.setup.finish")) << describe("account.setup.finish");

  // The overview, with the keys and this device at the cloud.
  ASSERT_TRUE(showing("account.overview.syncNow")) << describe("account.info") << readFile(log);
  EXPECT_TRUE(showing("account.overview.devices"));
  EXPECT_FALSE(element("account.setup.steps"));
  EXPECT_TRUE(waitFor([&] { return cloudSaw("PUT", "/v1/keys"); }));
  EXPECT_TRUE(waitFor([&] { return cloudSaw("POST", "/v1/devices"); }));
  EXPECT_TRUE(cloud_.key_envelope(kEmail).has_value());
  EXPECT_TRUE(descriptionBecomes("account.toast", "已开通同步")) << describe("account.toast");
  screenshot("account-e2e-6-overview.png");

  first.terminate();
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(log);
}

}  // namespace
