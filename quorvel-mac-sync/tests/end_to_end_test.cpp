// The quorvel-sync program driven over its standard input and output, against a fake cloud service on
// 127.0.0.1, as the engine drives it.

#include <gtest/gtest.h>
#include <sodium.h>

#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/update_manifest.hpp"
#include "support/fake_cloud.hpp"
#include "support/helper_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_sync {
namespace {

using nlohmann::json;
using testing::FakeCloud;
using testing::HelperProcess;
using testing::TempDir;

// Protects the encryption key only; the account passwords used for signing in are set separately
// on the fake service.
constexpr const char* password = "correct horse battery 电池";
constexpr const char* protocol_text = "同步组件通信出错，请重启 Quorvel 后重试";

// The keys are in alphabetical order without spaces, which is also how nlohmann::json prints an
// object. Pulled bodies are compared as text, so another order or spacing here could break those
// comparisons.
std::string body_of(int n) {
  return R"({"intent":{"alias":"plain-marker-)" + std::to_string(n) +
         R"(","title":"打开终端"},"type":"command","v":1})";
}

class EndToEndTest : public ::testing::Test {
 protected:
  std::filesystem::path program() const { return QUORVEL_SYNC_PROGRAM; }
  std::filesystem::path data_dir(const std::string& name) const { return home_.path() / name; }

  // Each name gets its own data directory under the one home directory. Starting twice with the
  // same name therefore acts as a restart of one installation, and a new name acts as another
  // installation. Without an install id the option is left out altogether.
  std::unique_ptr<HelperProcess> start(const std::string& dir, const std::optional<std::string>& install_id) {
    std::vector<std::string> args{"--data-dir", data_dir(dir).string(), "--server", cloud_.base_url()};
    if (install_id) args.insert(args.end(), {"--install-id", *install_id});
    return std::make_unique<HelperProcess>(program(), args, home_.path());
  }

  // Takes the code straight from the fake service in place of the e-mail. The code exists only
  // after auth.start, so the order of the calls matters.
  void sign_in_by_code(HelperProcess& helper, const std::string& email) {
    ok(helper, "auth.start", {{"email", email}});
    auto code = cloud_.sign_in_code(email);
    // A failed ASSERT returns from this function only; the calling test runs on with a helper that
    // is not signed in.
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(ok(helper, "auth.verify", {{"email", email}, {"code", *code}}), json({{"email", email}}));
  }

  // Sets up encryption and registers the device; answers the recovery key and the space id.
  std::pair<std::string, std::string> set_up(HelperProcess& helper, const std::string& install_id) {
    // Creating the keys also unlocks this helper, so no keys.unlock follows in the tests that use
    // it.
    std::string recovery = ok(helper, "keys.init", {{"password", password}}).value("recoveryKey", "");
    EXPECT_EQ(recovery.size(), 39u);
    json device = ok(helper, "device.register", {{"name", "书房的 Mac"}, {"installId", install_id}});
    return {recovery, device.value("spaceId", "")};
  }

  // The result of a successful call; a failed call fails the test.
  static json ok(HelperProcess& helper, const std::string& op, const json& args = json::object()) {
    json response = helper.call(op, args);
    if (!response.is_object() || response.value("ok", false) != true || !response.contains("result")) {
      ADD_FAILURE() << op << " failed: " << response.dump();
      // On a null result, lookups with ["name"] just yield null and the comparison after them
      // fails. value() on it throws instead, which ends the test.
      return nullptr;
    }
    return response["result"];
  }

  json push(HelperProcess& helper, const std::string& space, json changes) {
    return ok(helper, "records.push", {{"spaceId", space}, {"changes", std::move(changes)}});
  }

  // A missing body means a deletion: change("r2", 1, std::nullopt) gives deleted true and body
  // null. A base revision of 0 stands for a record that does not exist yet. The body travels as a
  // JSON string, not as a nested object.
  static json change(const std::string& id, std::int64_t base_rev, const std::optional<std::string>& body) {
    return {{"recordId", id}, {"baseRev", base_rev}, {"deleted", !body}, {"body", body ? json(*body) : json(nullptr)}};
  }

  // An answer without "ok" counts as a success here and so fails the check. With no message given,
  // only the code is compared.
  static void expect_error(const json& response, const std::string& code, const std::string& message = {}) {
    ASSERT_TRUE(response.is_object()) << response.dump();
    EXPECT_EQ(response.value("ok", true), false) << response.dump();
    EXPECT_EQ(response["error"].value("code", ""), code) << response.dump();
    if (!message.empty()) {
      EXPECT_EQ(response["error"].value("message", ""), message) << response.dump();
    }
  }

  // Declared before the fake service and so destroyed after it. Helpers are locals of the test
  // bodies and are gone before either.
  TempDir home_;
  FakeCloud cloud_;
};

// Follows three records through push, paging, conflict, deletion, trash and snapshot, then looks
// for their plaintext in what the service got and in the files left on disk. Later counts depend
// on the earlier steps, so a change to the pushes shifts the numbers below.
TEST_F(EndToEndTest, RecordsDevicesSnapshotsAndTrashWhileTheServiceSeesOnlyCiphertext) {
  auto helper = start("one", "install-1");
  EXPECT_EQ(ok(*helper, "hello", {{"protocol", 1}}), json({{"protocol", 1}, {"version", "0.5.0-beta.1"}}));
  sign_in_by_code(*helper, "ann@example.com");
  // The whole object is compared, so an added or dropped field fails as well. Before the keys are
  // set up the account has no envelope and the helper no device.
  EXPECT_EQ(ok(*helper, "status"), json({{"deviceId", nullptr},
                                         {"email", "ann@example.com"},
                                         {"hasKeyEnvelope", false},
                                         {"loggedIn", true},
                                         {"unlocked", false}}));
  auto [recovery, space] = set_up(*helper, "install-1");
  json status = ok(*helper, "status");
  EXPECT_EQ(status["unlocked"], true);
  EXPECT_EQ(status["hasKeyEnvelope"], true);
  EXPECT_TRUE(status["deviceId"].is_string());

  json pushed =
      push(*helper, space, {change("r1", 0, body_of(1)), change("r2", 0, body_of(2)), change("r3", 0, body_of(3))});
  ASSERT_EQ(pushed["results"].size(), 3u);
  for (const auto& outcome : pushed["results"]) {
    EXPECT_EQ(outcome["ok"], true);
    EXPECT_EQ(outcome["rev"], 1);
    // currentRev is filled in only for a conflict, as the stale push further down shows.
    EXPECT_EQ(outcome["currentRev"], nullptr);
  }

  // Two pages, following the cursor.
  json first = ok(*helper, "records.pull", {{"spaceId", space}, {"since", 0}, {"limit", 2}});
  ASSERT_EQ(first["records"].size(), 2u);
  EXPECT_EQ(first["hasMore"], true);
  EXPECT_EQ(first["records"][0], json({{"body", body_of(1)}, {"deleted", false}, {"recordId", "r1"}, {"rev", 1}}));
  // The cursor comes from the first answer and is not worked out from the records, whose own
  // revisions are all 1 here. Three records with a limit of 2 leave one for this page.
  json second = ok(*helper, "records.pull", {{"spaceId", space}, {"since", first["nextSince"]}, {"limit", 2}});
  ASSERT_EQ(second["records"].size(), 1u);
  EXPECT_EQ(second["records"][0]["body"], body_of(3));
  EXPECT_EQ(second["hasMore"], false);

  // A stale base revision is a conflict; a deletion lands in the trash with its last body.
  json later = push(*helper, space, {change("r1", 0, body_of(4)), change("r2", 1, std::nullopt)});
  // r1 is at revision 1 while the change was based on 0, so body_of(4) is not taken. The conflict
  // does not stop the deletion of r2 in the same push.
  EXPECT_EQ(later["results"][0],
            json({{"conflict", true}, {"currentRev", 1}, {"ok", false}, {"recordId", "r1"}, {"rev", 0}}));
  EXPECT_EQ(later["results"][1]["ok"], true);
  // Only r2 has changed since the last cursor, from revision 1 to 2. If the refused change had
  // gone through, r1 would show up here too.
  json after = ok(*helper, "records.pull", {{"spaceId", space}, {"since", second["nextSince"]}, {"limit", 100}});
  ASSERT_EQ(after["records"].size(), 1u);
  EXPECT_EQ(after["records"][0], json({{"body", nullptr}, {"deleted", true}, {"recordId", "r2"}, {"rev", 2}}));
  json trash = ok(*helper, "trash.list", {{"spaceId", space}});
  ASSERT_EQ(trash["records"].size(), 1u);
  EXPECT_EQ(trash["records"][0]["body"], body_of(2));

  // Taken after the deletion, so it holds r1 and r3: three records pushed, less one deleted. r1
  // still has its first body, which confirms that the conflict left it alone.
  std::string snapshot = cloud_.take_snapshot(space, "2026-12-20");
  json snapshots = ok(*helper, "snapshots.list", {{"spaceId", space}});
  EXPECT_EQ(snapshots, json({{"snapshots", {{{"day", "2026-12-20"}, {"id", snapshot}, {"recordCount", 2}}}}}));
  json records = ok(*helper, "snapshots.get", {{"spaceId", space}, {"snapshotId", snapshot}})["records"];
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], json({{"body", body_of(1)}, {"recordId", "r1"}, {"rev", 1}}));

  json devices = ok(*helper, "device.list")["devices"];
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["name"], "书房的 Mac");
  EXPECT_EQ(devices[0]["platform"], "macos");
  EXPECT_EQ(devices[0]["spaceId"], space);
  // Deleted records are not counted here either.
  EXPECT_EQ(devices[0]["recordCount"], 2);
  EXPECT_EQ(devices[0]["current"], true);
  // The new name is one of the texts searched for below, so a rename that sent it in the clear
  // would be caught.
  ok(*helper, "device.rename", {{"deviceId", devices[0]["id"]}, {"name", "客厅的 Mac"}});
  EXPECT_EQ(ok(*helper, "device.list")["devices"][0]["name"], "客厅的 Mac");

  // Nothing the service received or keeps holds a plaintext: bodies, names, the password, the recovery key, the
  // install id.
  std::vector<std::string> secrets = {"plain-marker", "打开终端", "书房", "客厅", password, recovery, "install-1"};
  std::string compact_recovery = recovery;
  // The recovery key could also leak without its dashes, and a search for the dashed form would
  // miss that.
  std::erase(compact_recovery, '-');
  secrets.push_back(compact_recovery);
  for (const auto& request : cloud_.requests()) {
    EXPECT_EQ(request.user_agent, "Quorvel-sync/0.4.0");
    EXPECT_EQ(request.accept, "application/json");
    for (const auto& secret : secrets) EXPECT_EQ(request.body.find(secret), std::string::npos) << request.target;
  }
  // Base64 hides any text inside it, so the bytes are decoded before the search; looking in the
  // encoded form would find nothing even if the data were not encrypted.
  for (const auto& ciphertext : cloud_.stored_ciphertexts()) {
    auto bytes = quorvel_cloud::decode_base64(ciphertext);
    ASSERT_TRUE(bytes.has_value());
    std::string raw(bytes->begin(), bytes->end());
    for (const auto& secret : secrets) EXPECT_EQ(raw.find(secret), std::string::npos);
  }

  // A restarted helper finds its session and key in the key files, which hold neither in the clear.
  ok(*helper, "shutdown");
  EXPECT_EQ(helper->wait(), 0);
  auto sync_dir = data_dir("one") / "sync";
  // Access for the owner alone, on the directory as well as on the files in it.
  EXPECT_EQ(testing::file_mode(sync_dir), 0700u);
  for (const char* name : {"session.bin", "master-key.bin"}) {
    EXPECT_EQ(testing::file_mode(sync_dir / name), 0600u) << name;
    EXPECT_EQ(testing::read_file(sync_dir / name).substr(0, 4), "QVP1") << name;
  }
  EXPECT_EQ(testing::read_file(sync_dir / "session.bin").find("tok-"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(home_.path() / ".local/share/quorvel/sync-protection.key"));

  auto again = start("one", "install-1");
  // No sign-in and no keys.unlock precede this, so the session and the key can only come from what
  // the first helper left behind. The pull then proves that the key is the right one.
  EXPECT_EQ(ok(*again, "status")["unlocked"], true);
  EXPECT_EQ(ok(*again, "records.pull", {{"spaceId", space}, {"since", 0}, {"limit", 10}})["records"][0]["body"],
            body_of(1));
}

// Three data directories stand for three machines. The first creates the keys; the others share
// only the account with it and must get at the same record, one by the encryption password and one
// by the recovery key.
TEST_F(EndToEndTest, OtherInstallationsUnlockByPasswordAndByRecoveryKey) {
  std::string space;
  std::string recovery;
  {
    auto first = start("first", "install-1");
    sign_in_by_code(*first, "bo@example.com");
    // std::tie fills the variables outside the block, which have to outlive the first helper.
    std::tie(recovery, space) = set_up(*first, "install-1");
    push(*first, space, {change("r1", 0, body_of(1))});
  }
  cloud_.set_password("bo@example.com", "sign-in secret");

  auto second = start("second", "install-2");
  expect_error(second->call("auth.password", {{"email", "bo@example.com"}, {"password", "wrong"}}), "unauthorized");
  EXPECT_EQ(ok(*second, "auth.password", {{"email", "bo@example.com"}, {"password", "sign-in secret"}})["email"],
            "bo@example.com");
  json status = ok(*second, "status");
  // The envelope belongs to the account and is visible right after sign-in, while the key itself
  // has not yet been opened on this machine.
  EXPECT_EQ(status["hasKeyEnvelope"], true);
  EXPECT_EQ(status["unlocked"], false);
  // Without the key the pull is refused as a whole; it does not hand over records it cannot read.
  expect_error(second->call("records.pull", {{"spaceId", space}, {"since", 0}, {"limit", 10}}), "locked",
               "需要输入加密密码或恢复密钥才能继续");
  // A wrong password gives the same code as a missing one, and only the message differs. The next
  // call shows that a failed try does not get in the way of a correct one.
  expect_error(second->call("keys.unlock", {{"password", "not the password"}}), "locked", "加密密码或恢复密钥不正确");
  ok(*second, "keys.unlock", {{"password", password}});
  EXPECT_EQ(ok(*second, "records.pull", {{"spaceId", space}, {"since", 0}, {"limit", 10}})["records"][0]["body"],
            body_of(1));

  auto third = start("third", "install-3");
  ok(*third, "auth.password", {{"email", "bo@example.com"}, {"password", "sign-in secret"}});
  // Written as a person might type it, in small letters and with spaces for the dashes. The helper
  // has to accept this form as the same key.
  std::string typed = recovery;
  std::ranges::replace(typed, '-', ' ');
  std::ranges::transform(typed, typed.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  ok(*third, "keys.unlock", {{"recoveryKey", typed}});
  EXPECT_EQ(ok(*third, "status")["unlocked"], true);
  EXPECT_EQ(ok(*third, "records.pull", {{"spaceId", space}, {"since", 0}, {"limit", 10}})["records"][0]["body"],
            body_of(1));
}

// Shows which of the two key files goes away when: a rejected token removes the session alone,
// while logging out and deleting the account remove the master key as well.
TEST_F(EndToEndTest, RejectedTokenAnotherAccountAndAccountDeletion) {
  auto helper = start("one", "install-1");
  sign_in_by_code(*helper, "cy@example.com");
  auto [recovery, space] = set_up(*helper, "install-1");
  auto sync_dir = data_dir("one") / "sync";

  // Happens on the service only, so the helper still believes it is signed in. The first call
  // brings the rejection and drops the session; the next is turned down as not_logged_in.
  cloud_.revoke_tokens();
  expect_error(helper->call("device.list"), "unauthorized", "登录已失效，请重新登录");
  EXPECT_EQ(ok(*helper, "status")["loggedIn"], false);
  expect_error(helper->call("records.pull", {{"spaceId", space}, {"since", 0}, {"limit", 1}}), "not_logged_in",
               "请先登录 Quorvel 账户");
  EXPECT_FALSE(std::filesystem::exists(sync_dir / "session.bin"));
  EXPECT_TRUE(std::filesystem::exists(sync_dir / "master-key.bin"));

  // Another account with encryption of its own signs in here: the key left behind is not its key.
  {
    // A data directory of its own keeps these keys away from the files of the helper under test.
    auto elsewhere = start("elsewhere", "install-9");
    sign_in_by_code(*elsewhere, "di@example.com");
    ok(*elsewhere, "keys.init", {{"password", password}});
  }
  cloud_.set_password("di@example.com", "di secret");
  ok(*helper, "auth.password", {{"email", "di@example.com"}, {"password", "di secret"}});
  json status = ok(*helper, "status");
  EXPECT_EQ(status["email"], "di@example.com");
  EXPECT_EQ(status["hasKeyEnvelope"], true);
  // The master key of the first account is still on disk at this point. Taking any stored key as
  // good would report true here and put the wrong key to use on this account's records.
  EXPECT_EQ(status["unlocked"], false);

  // The first account's own key comes back with its sign-in.
  cloud_.set_password("cy@example.com", "cy secret");
  ok(*helper, "auth.password", {{"email", "cy@example.com"}, {"password", "cy secret"}});
  ok(*helper, "keys.unlock", {{"recoveryKey", recovery}});
  ok(*helper, "auth.logout");
  // Unlike the rejected token above, logging out removes the key too, so the same account comes
  // back locked after a new sign-in.
  EXPECT_FALSE(std::filesystem::exists(sync_dir / "master-key.bin"));
  ok(*helper, "auth.password", {{"email", "cy@example.com"}, {"password", "cy secret"}});
  EXPECT_EQ(ok(*helper, "status")["unlocked"], false);
  ok(*helper, "keys.unlock", {{"recoveryKey", recovery}});

  // A wrong address must leave everything as it was; the session file checked next would be gone
  // if the deletion had begun.
  expect_error(helper->call("account.delete", {{"confirmEmail", "someone@example.com"}}), "confirm_mismatch");
  EXPECT_TRUE(std::filesystem::exists(sync_dir / "session.bin"));
  EXPECT_EQ(ok(*helper, "account.delete", {{"confirmEmail", "cy@example.com"}}), json::object());
  EXPECT_FALSE(cloud_.has_account("cy@example.com"));
  EXPECT_FALSE(std::filesystem::exists(sync_dir / "session.bin"));
  EXPECT_FALSE(std::filesystem::exists(sync_dir / "master-key.bin"));
  EXPECT_EQ(ok(*helper, "status")["loggedIn"], false);
}

// Update manifests signed with the public test key (Ed25519 seed 00 01 … 1f) or with another key.
class UpdateCheckTest : public EndToEndTest {
 protected:
  // The key pair follows entirely from the seed, so signatures are the same on every run. A start
  // of 0 gives the seed bytes 00 to 1f, and 0x40 gives 40 to 5f, a different key.
  static std::string sign(std::string_view manifest, std::uint8_t seed_start) {
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(seed_start + i);
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
    // The signature covers the domain text followed by the manifest, not the manifest alone. The
    // accepted case below works only as long as the helper joins the two in the same way.
    std::string message = std::string(quorvel_cloud::update::signature_domain) + std::string(manifest);
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const std::uint8_t*>(message.data()),
                         message.size(), secret_key.data());
    // The line end is part of the served file, so the helper has to cope with it when decoding.
    return quorvel_cloud::encode_base64(signature) + "\n";
  }

  static std::string manifest(const std::string& version) {
    json entry = {{"version", version},
                  {"release_sequence", 1},
                  {"min_data_schema", 5},
                  {"notes_summary", "修复同步问题"},
                  {"notes_url", "https://quorvel.app/notes"},
                  {"install_cmd", "brew upgrade quorvel"}};
    // The signature holds for these exact bytes. The tests sign and serve the same string;
    // printing the JSON a second time in another form would invalidate it.
    return json{
        {"schema", 1},
        {"product", "Quorvel"},
        {"channel", "stable"},
        {"key_id", "qv-release-2026-1"},
        {"generated_utc", "2026-12-20T00:00:00Z"},
        {"download_page", "https://quorvel.app/download"},
        {"mirrors", {{{"id", "cn"}, {"region", "cn"}, {"base_url", "https://cn.quorvel.app"}, {"priority", 1}}}},
        {"platforms", {{"macos_universal", entry}}}}
        .dump();
  }

  // Publishes both files before the helper starts and asks once. There is no sign-in and no
  // install id, since the update check needs neither. The raw answer is returned because some
  // callers expect an error.
  json check(const std::string& manifest_text, const std::string& signature, const std::string& current = "0.4.0") {
    cloud_.serve("/manifest/stable.json", 200, manifest_text);
    cloud_.serve("/manifest/stable.json.sig", 200, signature);
    auto helper = start("updates", std::nullopt);
    return helper->call("update.check",
                        {{"currentVersion", current}, {"channel", "stable"}, {"baseUrl", cloud_.base_url()}});
  }

  void SetUp() override {
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i);
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> test_key{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
    crypto_sign_seed_keypair(test_key.data(), secret_key.data(), seed.data());
    auto built_in = quorvel_cloud::update::release_public_key();
    // With another built-in key, or none, the manifests signed here could not be accepted, and the
    // tests would fail for a reason unrelated to the code. Skipping in SetUp keeps the test body
    // from running.
    if (!built_in || *built_in != test_key) GTEST_SKIP() << "this build carries a release key of its own";
  }
};

TEST_F(UpdateCheckTest, GoodManifestOffersTheNewerRelease) {
  std::string text = manifest("0.5.0");
  json response = check(text, sign(text, 0));
  ASSERT_EQ(response.value("ok", false), true) << response.dump();
  json result = response["result"];
  EXPECT_EQ(result["status"], "available");
  EXPECT_EQ(result["latestVersion"], "0.5.0");
  EXPECT_EQ(result["currentVersion"], "0.4.0");
  EXPECT_EQ(result["installCmd"], "brew upgrade quorvel");
  // The manifest's base_url comes out as baseUrl, just as install_cmd became installCmd.
  EXPECT_EQ(result["mirrors"],
            json({{{"baseUrl", "https://cn.quorvel.app"}, {"id", "cn"}, {"priority", 1}, {"region", "cn"}}}));
  // The manifest names no such command, so leaving the field out and sending null are both
  // accepted.
  EXPECT_TRUE(!result.contains("scoopCmd") || result["scoopCmd"].is_null());
}

TEST_F(UpdateCheckTest, OlderOrSameReleaseIsNoUpdate) {
  // One version below the default current version 0.4.0 and one equal to it. A correct signature
  // alone must not turn an older release into an offer.
  for (const char* offered : {"0.3.9", "0.4.0"}) {
    std::string text = manifest(offered);
    json response = check(text, sign(text, 0));
    ASSERT_EQ(response.value("ok", false), true) << response.dump();
    EXPECT_EQ(response["result"]["status"], "up_to_date") << offered;
  }
}

TEST_F(UpdateCheckTest, TamperedOrForeignSignedManifestIsRefused) {
  std::string text = manifest("0.5.0");
  std::string tampered = text;
  // The result is still well-formed and claims a newer release than 0.4.0, so nothing but the
  // signature can give the change away.
  tampered.replace(tampered.find("0.5.0"), 5, "9.9.9");
  expect_error(check(tampered, sign(text, 0)), "update_invalid", "更新清单签名校验失败，已拒绝加载");
  // Here the text is untouched and the signature is correct for it, but made with a different key.
  expect_error(check(text, sign(text, 0x40)), "update_invalid", "更新清单签名校验失败，已拒绝加载");
  // Fails one step earlier, while decoding, and so has a message of its own.
  expect_error(check(text, "not base64!"), "update_invalid", "更新签名解码失败，已拒绝加载");
}

TEST_F(EndToEndTest, UnpublishedChannelIsNotFound) {
  auto helper = start("updates", std::nullopt);
  // Nothing was served for this channel, which must read as "not published yet" and not as a
  // broken manifest.
  expect_error(
      helper->call("update.check", {{"currentVersion", "0.4.0"}, {"channel", "beta"}, {"baseUrl", cloud_.base_url()}}),
      "not_found", "暂未发布该通道的更新信息");
}

TEST_F(EndToEndTest, CommandLineErrorsEndWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  std::string dir = data_dir("cli").string();
  // In the fifth case --server is followed by another option: that option must not be swallowed as
  // the server's value, or the complaint would be about something else. The last address is
  // refused because plain http is meant for the local machine only.
  const std::vector<Case> cases = {
      {{}, "缺少参数：--data-dir"},
      {{"--bogus", "--data-dir", dir}, "未知参数：--bogus"},
      {{"--data-dir", dir, "--data-dir", dir}, "参数重复：--data-dir"},
      {{"--data-dir"}, "参数缺少值：--data-dir"},
      {{"--server", "--data-dir", dir}, "参数缺少值：--server"},
      {{"--data-dir", dir, "--install-id", "has_underscore"}, "安装标识无效"},
      {{"--data-dir", dir, "--server", "http://example.com:8080"},
       "同步服务地址必须使用 https://（仅本机测试服务可用 http://127.0.0.1:端口）：http://example.com:8080"},
  };
  for (const auto& c : cases) {
    auto finished = testing::run_helper(program(), c.args, home_.path());
    EXPECT_EQ(finished.status, 2) << c.message;
    // The message is compared in full, so the errors may hold this one line and nothing more.
    // Standard output stays empty, as it is kept for the protocol.
    EXPECT_EQ(finished.errors, c.message + "\n");
    EXPECT_EQ(finished.output, "");
  }
}

TEST_F(EndToEndTest, OverlongAndUnreadableLinesGetTheProtocolAnswer) {
  auto helper = start("lines", std::nullopt);
  // Reads exactly one answer, so a line that drew two or none would upset the checks after it.
  // Both sides are parsed first, which makes the order of the fields irrelevant.
  auto expect_protocol = [&](std::uint64_t id) {
    auto line = helper->read_line();
    ASSERT_TRUE(line.has_value());
    json response = json::parse(*line);
    EXPECT_EQ(response, json::parse(R"({"id":)" + std::to_string(id) +
                                    R"(,"ok":false,"error":{"code":"protocol","message":")" + protocol_text + "\"}}"));
  };
  // Three bytes more than 32 * 1024 * 1024, with the line end on top. The rest of the line must be
  // thrown away, or it would be taken for further requests.
  ASSERT_TRUE(helper->write_raw(std::string(33'554'435, 'x') + "\n"));
  // An id of 0 is the answer when none could be read from the line.
  expect_protocol(0);
  ASSERT_TRUE(helper->write_raw("not json\n"));
  expect_protocol(0);
  // An empty line is not skipped; it gets an answer like any other unreadable one.
  ASSERT_TRUE(helper->write_raw("\n"));
  expect_protocol(0);
  // Valid JSON that lacks "args". The id could be read, so the answer carries 7 and not 0.
  ASSERT_TRUE(helper->write_raw(R"({"id":7,"op":"status"})"
                                "\n"));
  expect_protocol(7);
  // Differs from a known operation only by the capital letter, so names have to match exactly.
  ASSERT_TRUE(helper->write_raw(R"({"id":8,"op":"Status","args":{}})"
                                "\n"));
  expect_protocol(8);
  // Two hundred arrays inside one another: well-formed, yet refused. The request's own id is 0
  // here.
  std::string deep = std::string(200, '[') + std::string(200, ']');
  ASSERT_TRUE(helper->write_raw(R"({"id":0,"op":"status","args":)" + deep + "}\n"));
  expect_protocol(0);
  // The conversation goes on after all of these.
  EXPECT_EQ(ok(*helper, "status")["loggedIn"], false);
}

TEST_F(EndToEndTest, ClosedOutputEndsWithStatusOne) {
  auto helper = start("closed", std::nullopt);
  // Closed before the request is written, so that the answer has nowhere to go; the other way
  // round it might still get through.
  helper->close_output();
  helper->write_raw(R"({"id":1,"op":"status","args":{}})"
                    "\n");
  // Ends the input as well, so a helper waiting for another line does not keep wait() from
  // returning. The expected 1 sets this apart from the 0 of a regular shutdown.
  helper->close_input();
  EXPECT_EQ(helper->wait(), 1);
}

}  // namespace
}  // namespace quorvel_mac_sync
