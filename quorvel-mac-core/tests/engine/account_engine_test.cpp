// The account operations through quorvel.h with the real quorvel-sync helper and the loopback fake cloud: sign-in
// by code and by password, the key set-up with its recovery key, unlocking, sync on and off, devices, and a
// restore through a cloud review.

#include <sys/stat.h>

#include <algorithm>

#include "support/engine_fixture.hpp"
#include "support/fake_cloud.hpp"

namespace {

using quorvel_test::Json;
namespace fs = std::filesystem;

// The one account used by the tests. Padding is added where trimming is under test.
const std::string email = "lee@example.com";
// Protects the encryption keys and is separate from the login password "sign-in secret". It mixes
// ASCII and Chinese text, so it must survive the way through JSON and the helper unaltered.
const std::string key_password = "correct horse battery 电池";

// A command as it is sent for its first save, with id and revision at 0. Later calls such as
// commands.delete must use the id and revision from the save's answer, not these.
Json command(const std::string& alias, const std::string& target) {
  return {{"id", 0},         {"alias", alias}, {"title", alias + " 标题"}, {"target", target}, {"kind", "open"},
          {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
}

// Opens the engine against a fresh fake cloud for each test. ok and error send one operation and
// return its answer or its error, while events collects what the engine announces meanwhile.
class AccountEngineTest : public quorvel_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // No session bus: the helper keeps its protection key in a file under HOME.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    // The environment is changed before this call because a child process inherits it from its
    // parent. The computer name is padded with spaces so that the tests can see it trimmed in
    // default_device_name.
    open({{"sync_helper", QUORVEL_SYNC_PROGRAM},
          {"sync_server", cloud.base_url()},
          {"sync_start_delay_ms", 0},
          {"computer_name", "  书房的 Mac "}});
  }

  // The groups the answer asks for, typed back from the key (in lower case, as a user might).
  static Json typed_groups(const Json& info) {
    std::vector<std::string> groups;
    std::string key = info["recovery_key"];
    // Splits at the dashes. For "AAAA-BBBB" the first pass finds the dash at 4, takes four
    // characters and moves to 5; the second finds none, takes the rest and stops.
    for (std::size_t start = 0;;) {
      const auto dash = key.find('-', start);
      groups.push_back(key.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
      if (dash == std::string::npos) break;
      start = dash + 1;
    }
    Json typed = Json::array();
    for (const auto& n : info["groups"]) {
      // Group numbers in the answer count from 1, so group 3 is element 2. at() throws if a number
      // lies outside the key.
      std::string group = groups.at(n.get<std::size_t>() - 1);
      // The parameter is unsigned char because std::tolower is undefined for negative values other
      // than EOF.
      std::ranges::transform(group, group.begin(), [](unsigned char c) { return std::tolower(c); });
      typed.push_back(group);
    }
    return typed;
  }

  // Signs in by password, sets up the keys, confirms the recovery key and finishes the set-up.
  Json set_up() {
    // The order is fixed: the password must exist in the cloud before the login, the keys need a
    // signed-in account, and finishing is refused until the recovery key is confirmed.
    cloud.set_password(email, "sign-in secret");
    ok("account.login.password", {{"email", email}, {"password", "sign-in secret"}});
    Json info = ok("account.setup.create_keys", {{"password", key_password}});
    // Kept in the fixture so that a test can unlock with it after signing out.
    recovery_key = info["recovery_key"];
    // An EXPECT and not an ASSERT, since a fatal assertion needs a function that returns void and
    // this one returns the state.
    EXPECT_EQ(ok("account.recovery.confirm", {{"typed", typed_groups(info)}})["ok"], true);
    return ok("account.setup.finish", {{"device_name", "书房的 Mac"}});
  }

  // A running total since the fixture started. Tests take it before a step and compare afterwards,
  // so earlier events do not matter.
  std::size_t account_events() const { return events.of_type("account_changed").size(); }

  quorvel_mac_sync::testing::FakeCloud cloud;
  std::string recovery_key;
};

TEST_F(AccountEngineTest, CodeSignInWithAWrongCodeFirst) {
  // The address is sent with spaces around it, yet the code is then looked up under the bare
  // address, so it must be trimmed before it reaches the cloud.
  EXPECT_EQ(ok("account.login.send_code", {{"email", "  " + email + " "}}), (Json{{"resend_seconds", 60}}));
  auto code = cloud.sign_in_code(email);
  ASSERT_TRUE(code);
  Json wrong = error("account.login.verify", {{"email", email}, {"code", "000000x"}});
  EXPECT_EQ(wrong, (Json{{"code", "cloud"},
                         {"cloud_code", "unauthorized"},
                         {"message", "验证码不正确或已过期，请重新输入或重新发送。"}}));
  // Counted after the failed attempt, so the increase of one below belongs to the successful
  // sign-in alone.
  const std::size_t before = account_events();
  // Codes are often pasted, and the space and tab around this one must be ignored.
  Json state = ok("account.login.verify", {{"email", email}, {"code", " " + *code + "\t"}});
  // This account has no key envelope in the cloud yet, so the next page is the set-up. Once keys
  // exist, a sign-in leads to "unlock" instead.
  EXPECT_EQ(state["page"], "setup");
  EXPECT_EQ(state["logged_in"], true);
  EXPECT_EQ(state["email"], email);
  EXPECT_EQ(state["has_key_envelope"], false);
  EXPECT_EQ(state["default_device_name"], "书房的 Mac");
  EXPECT_EQ(account_events(), before + 1);
  EXPECT_TRUE(fs::is_regular_file(data_dir / "sync" / "session.bin"));
}

TEST_F(AccountEngineTest, KeySetUpRecoveryFileSyncDevicesAndSignOut) {
  cloud.set_password(email, "sign-in secret");
  EXPECT_EQ(error("account.login.password", {{"email", email}, {"password", "wrong"}})["message"],
            "邮箱或登录密码不正确。");
  ok("account.login.password", {{"email", email}, {"password", "sign-in secret"}});

  Json info = ok("account.setup.create_keys", {{"password", key_password}});
  // Fatal, because the label check below reads elements 0 to 3.
  ASSERT_EQ(info["groups"].size(), 4u);
  std::vector<int> groups = info["groups"];
  EXPECT_TRUE(std::ranges::is_sorted(groups));
  // Sorted and without equal neighbours means strictly rising, so the four numbers are distinct.
  // With the bounds below, an answer such as 1, 3, 4, 8 is valid.
  EXPECT_EQ(std::ranges::adjacent_find(groups), groups.end());
  EXPECT_GE(groups.front(), 1);
  EXPECT_LE(groups.back(), 8);
  EXPECT_EQ(info["groups_label"], "第 " + std::to_string(groups[0]) + "、" + std::to_string(groups[1]) + "、" +
                                      std::to_string(groups[2]) + "、" + std::to_string(groups[3]) + " 组");
  const std::string key = info["recovery_key"];
  // Eight groups of four characters plus seven dashes make 32 + 7 = 39. The dashes stand at 4, 9,
  // 14 and so on up to 34, where i % 5 is 4.
  ASSERT_EQ(key.size(), 39u);
  for (std::size_t i = 0; i < key.size(); ++i) EXPECT_EQ(key[i] == '-', i % 5 == 4) << key;

  // An existing, wider file is narrowed before it is cut and written.
  const fs::path file = home / "Quorvel 恢复密钥.txt";
  quorvel_test::write_text(file, std::string(400, 'x'));
  ::chmod(file.c_str(), 0644);
  // The old content is 400 bytes, longer than the new text, so any part not cut off would show in
  // the comparison that follows.
  EXPECT_EQ(ok("account.recovery.save_file", {{"path", file.string()}}), Json::object());
  EXPECT_EQ(quorvel_test::read_text(file), "Quorvel 恢复密钥\r\n\r\n" + info["recovery_key"].get<std::string>() +
                                               "\r\n\r\n忘记加密密码时，用这个恢复密钥找回云端数据。\r\n"
                                               "请把它存放在安全的地方，不要发给别人。\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file-type bits and leaves the permissions, which must let only the owner
  // read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The path is a folder, so it cannot be opened as a file for writing. The caller gets a general
  // I/O message and can try another place.
  EXPECT_EQ(error("account.recovery.save_file", {{"path", home.path().string()}}),
            (Json{{"code", "io"}, {"message", "恢复密钥没有保存，请换一个位置再试"}}));

  // The refusal leaves the pending set-up intact: the confirmation and the real finish still work
  // afterwards.
  EXPECT_EQ(error("account.setup.finish", {{"device_name", "x"}})["message"], "请先确认已保存恢复密钥");
  // Wrong groups are a normal answer with ok false and not an error, so the user can simply try
  // again.
  EXPECT_EQ(ok("account.recovery.confirm", {{"typed", {"AAAA", "BBBB", "CCCC", "DDDD"}}}), (Json{{"ok", false}}));
  EXPECT_EQ(ok("account.recovery.confirm", {{"typed", typed_groups(info)}}), (Json{{"ok", true}}));
  // A successful confirmation uses up the pending key, so repeating it with the same correct
  // groups is an error.
  EXPECT_EQ(error("account.recovery.confirm", {{"typed", typed_groups(info)}})["message"], "没有需要确认的恢复密钥");

  Json state = ok("account.setup.finish", {{"device_name", "  书房的 Mac  "}});
  EXPECT_EQ(state["page"], "overview");
  EXPECT_EQ(state["sync_enabled"], true);
  EXPECT_EQ(state["bound"], true);
  EXPECT_EQ(ok("sync.status")["enabled"], true);

  // Switching sync off keeps the account signed in. The page goes back to "unlock" with the
  // restore choice, and switching on again below asks for no password.
  state = ok("account.disable_sync");
  EXPECT_EQ(state["page"], "unlock");
  EXPECT_EQ(state["choose_restore"], true);
  EXPECT_EQ(ok("sync.status")["text"], "同步已关闭");
  EXPECT_EQ(ok("account.enable_sync")["page"], "overview");
  EXPECT_EQ(ok("account.overview")["email"], email);

  Json devices = ok("account.devices.list")["devices"];
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["name"], "书房的 Mac");
  EXPECT_EQ(devices[0]["current"], true);
  EXPECT_EQ(devices[0]["platform_text"], "macOS");
  EXPECT_EQ(devices[0]["remove_title"], "移除这台电脑？");
  // A device has two identifiers: renaming and removing take device_id, while deleting its cloud
  // data takes space_id.
  const std::string me = devices[0]["device_id"];
  // This computer is still an active device, and cloud data may only be deleted for one that was
  // removed first.
  EXPECT_EQ(error("account.devices.delete_data", {{"space_id", devices[0]["space_id"]}})["message"],
            "只有已移除的设备可以删除云端数据");
  EXPECT_EQ(ok("account.devices.rename", {{"device_id", me}, {"name", " 客厅的 Mac "}}), Json::object());
  EXPECT_EQ(ok("account.devices.list")["devices"][0]["name"], "客厅的 Mac");

  EXPECT_EQ(ok("account.security.verify_secret", {{"password", key_password}}), Json::object());
  EXPECT_EQ(error("account.security.verify_secret", {{"password", "not the password"}})["message"],
            "加密密码不正确，请重新输入；忘记了可以改用恢复密钥验证。");

  // Signing out must announce exactly one change and also delete the stored session file, so that
  // no later start finds a sign-in.
  const std::size_t before = account_events();
  state = ok("account.logout");
  EXPECT_EQ(state["page"], "login");
  EXPECT_EQ(state["logged_in"], false);
  EXPECT_EQ(account_events(), before + 1);
  EXPECT_FALSE(fs::exists(data_dir / "sync" / "session.bin"));
  EXPECT_EQ(ok("sync.status")["text"], "未登录 · 仅本机");
}

TEST_F(AccountEngineTest, UnlockWithPasswordAndRecoveryKeyThenStartFresh) {
  set_up();
  ok("account.logout");
  Json state = ok("account.login.password", {{"email", email}, {"password", "sign-in secret"}});
  // The cloud already holds this account's keys, so signing in again leads to unlocking. Restoring
  // is offered only after the keys are open.
  EXPECT_EQ(state["page"], "unlock");
  EXPECT_EQ(state["choose_restore"], false);

  Json wrong = error("account.unlock", {{"password", "not the password"}});
  EXPECT_EQ(wrong, (Json{{"code", "cloud"},
                         {"cloud_code", "locked"},
                         {"message", "加密密码不正确，请重新输入；忘记了可以用恢复密钥解锁。"}}));
  // Both secrets are sent. The password is wrong and the call still succeeds, so a recovery key
  // takes precedence when it is present.
  state = ok("account.unlock", {{"password", "ignored"}, {"recovery_key", recovery_key}});
  EXPECT_EQ(state["unlocked"], true);
  EXPECT_EQ(state["page"], "unlock");
  EXPECT_EQ(state["choose_restore"], true);

  // Starting fresh registers a new device and does not take over the old one, hence two devices
  // below with the current one first.
  state = ok("account.start_fresh", {{"device_name", "新的 Mac"}});
  EXPECT_EQ(state["page"], "overview");
  Json devices = ok("account.devices.list")["devices"];
  EXPECT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]["name"], "新的 Mac");
  EXPECT_EQ(devices[0]["current"], true);

  // The earlier device: removed, its cloud data kept and then deleted.
  const std::size_t before = account_events();
  EXPECT_EQ(devices[1]["remove_title"], "移除「书房的 Mac」？");
  EXPECT_EQ(ok("account.devices.remove", {{"device_id", devices[1]["device_id"]}})["page"], "overview");
  // Removing another device leaves this computer's sign-in as it was, so no account event is sent.
  EXPECT_EQ(account_events(), before);
  // A removed device stays in the list, marked as removed, for as long as its cloud data exists.
  // Deleting the data is what takes it off the list.
  Json listed = ok("account.devices.list")["devices"];
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1]["removed"], true);
  EXPECT_EQ(ok("account.devices.delete_data", {{"space_id", listed[1]["space_id"]}}), Json::object());
  EXPECT_EQ(ok("account.devices.list")["devices"].size(), 1u);

  // This computer: the helper ends its sign-in and the local device record goes.
  Json state_after = ok("account.devices.remove", {{"device_id", devices[0]["device_id"]}});
  // Removing the current device works as a sign-out here, and unlike the earlier removal it does
  // announce a change.
  EXPECT_EQ(state_after["page"], "login");
  EXPECT_EQ(account_events(), before + 1);
  EXPECT_EQ(ok("sync.status")["text"], "未登录 · 仅本机");

  // The account's keys do not belong to a device: after this computer was removed, the same
  // encryption password still unlocks them.
  ok("account.login.password", {{"email", email}, {"password", "sign-in secret"}});
  EXPECT_EQ(ok("account.unlock", {{"password", key_password}})["unlocked"], true);
}

TEST_F(AccountEngineTest, FiveWrongSecretsStartTheWait) {
  set_up();
  // Four failures come from verify_secret with a recovery key and the fifth from unlock with a
  // password. The fifth starts the wait, so both operations and both kinds of secret share one
  // counter.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(error("account.security.verify_secret", {{"recovery_key", "AAAA-BBBB"}})["message"],
              "恢复密钥不正确，请对照你保存的恢复密钥重新输入。");
  }
  EXPECT_EQ(error("account.unlock", {{"password", "wrong again"}})["message"],
            "加密密码不正确，请重新输入；忘记了可以用恢复密钥解锁。已连续输错 5 次，请等 30 秒后再试。");
  // The request count proves that the next attempt is turned away locally. The password there is
  // correct, but during the wait it is not even tried and nothing is sent to the cloud.
  const std::size_t asked = cloud.requests().size();
  EXPECT_EQ(error("account.unlock", {{"password", key_password}}),
            (Json{{"code", "invalid_argument"}, {"message", "尝试次数太多，请等 30 秒后再试。"}}));
  EXPECT_EQ(cloud.requests().size(), asked);
}

TEST_F(AccountEngineTest, HistoryAndARestoreThroughTheCloudReview) {
  set_up();
  // The answers are kept because deleting needs the id and revision that the save assigned.
  Json docs = ok("commands.save", {{"command", command("docs", "/home/docs")}})["command"];
  Json music = ok("commands.save", {{"command", command("music", "/home/music")}})["command"];
  const std::size_t before = events.of_type("sync_status").size();
  EXPECT_EQ(ok("sync.now"), (Json{{"started", true}}));
  // Waits for two status events beyond those already seen. Counting from before the call keeps
  // earlier events, such as those from the set-up, from satisfying it.
  ASSERT_TRUE(events.wait_for("sync_status", before + 2));
  // Wait until the pass has finished.
  for (int i = 0; i < 200 && ok("sync.status")["running"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  // The source number 0 in the calls below stands for the first entry of this list.
  Json sources = ok("account.restore.sources");
  ASSERT_EQ(sources["sources"].size(), 1u);
  EXPECT_EQ(sources["enabled"], true);
  const std::string space = ok("account.devices.list")["devices"][0]["space_id"];
  // Must follow the finished pass, since a snapshot can only hold what has already been uploaded.
  // It becomes version 1, after the latest state at 0.
  cloud.take_snapshot(space, "2026-03-05");

  Json versions = ok("account.restore.versions", {{"source", 0}})["versions"];
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0]["label"], "最新状态");
  EXPECT_EQ(versions[1]["label"], "3 月 5 日");
  Json history = ok("account.history.list")["groups"];
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["name"], "书房的 Mac");
  ASSERT_EQ(history[0]["snapshots"].size(), 1u);
  // The history links back to the versions list: index 1 is the entry labelled with the same day.
  EXPECT_EQ(history[0]["snapshots"][0]["version_index"], 1);
  EXPECT_EQ(history[0]["snapshots"][0]["day_text"], "3 月 5 日");

  EXPECT_EQ(ok("account.restore.options", {{"source", 0}}), (Json{{"ask_device", false},
                                                                  {"takeover_allowed", false},
                                                                  {"takeover_default", false},
                                                                  {"replace_allowed", true},
                                                                  {"replace_default", true}}));

  // Both commands are deleted locally after the snapshot, so the restore has something to insert.
  // If they were still present, the count of two inserted could not be expected.
  ok("commands.delete", {{"id", docs["id"]}, {"revision", docs["revision"]}});
  ok("commands.delete", {{"id", music["id"]}, {"revision", music["revision"]}});
  // There are only versions 0 and 1, so 9 is refused before any review session opens.
  EXPECT_EQ(error("account.restore.start",
                  {{"source", 0}, {"version", 9}, {"takeover", false}, {"replace", false}})["message"],
            "没有这个版本，请重新选择");
  // The options reported takeover_allowed as false, yet passing true here does not make the call
  // fail. Starting writes no commands; it opens a review session whose number the next calls need.
  Json started = ok("account.restore.start", {{"source", 0}, {"version", 1}, {"takeover", true}, {"replace", false}});
  EXPECT_EQ(started["undecodable"], 0);
  EXPECT_EQ(started["summary"], "从「书房的 Mac」3 月 5 日的版本恢复 2 条命令。");
  Json review = ok("review.state", {{"session", started["session"]}});
  EXPECT_EQ(review["rows"].size(), 2u);

  const std::size_t changed = account_events();
  Json applied = ok("review.apply", {{"session", started["session"]}});
  // Applying does two things, and the answer reports them apart: the commands written locally, and
  // under "cloud" whether this computer joined sync again.
  EXPECT_EQ(applied["inserted"], 2);
  ASSERT_TRUE(applied.contains("cloud")) << applied.dump();
  EXPECT_EQ(applied["cloud"]["joined"], true);
  EXPECT_EQ(applied["cloud"]["join_error"], nullptr);
  EXPECT_EQ(applied["cloud"]["state"]["page"], "overview");
  // The whole restore, including the join, announces one account change.
  EXPECT_EQ(account_events(), changed + 1);
  EXPECT_EQ(ok("commands.list")["commands"].size(), 2u);
}

// The devices page and the restore list take this computer's last sync from the cloud, so right after a pass that
// had nothing to upload they agree with the status line: the pass still reached the cloud, which counts it.
TEST_F(AccountEngineTest, RightAfterAPassWithNothingToUploadThisComputerShowsAsJustSynced) {
  set_up();  // switches sync on; the library is empty
  // The deadline uses the steady clock, so a change of the system time cannot shorten or lengthen
  // the wait. No sync.now is sent: the pass that the set-up brings about is the one awaited.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ok("sync.status")["ok"] != true && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The local status line is checked first, and the two texts from the cloud below must then agree
  // with it.
  EXPECT_EQ(ok("sync.status")["text"], "已同步 · 刚刚");
  Json devices = ok("account.devices.list")["devices"];
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["last_sync_text"], "最后同步 刚刚");
  Json sources = ok("account.restore.sources")["sources"];
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0]["last_sync_text"], "最后同步 刚刚");
}

// A record that changes between two pages of the restore's pull comes twice; the restore offers it once, in its
// newest revision, and hands the identity over without tripping on the duplicate.
TEST_F(AccountEngineTest, ARecordRenewedWhileTheRestorePullsIsRestoredOnce) {
  set_up();
  // Three records are needed so that the pull spans several pages once a page is capped at one
  // record.
  std::vector<Json> saved;
  for (const char* alias : {"docs", "music", "video"}) {
    saved.push_back(ok("commands.save", {{"command", command(alias, std::string("/home/") + alias)}})["command"]);
  }
  const std::size_t before = events.of_type("sync_status").size();
  EXPECT_EQ(ok("sync.now"), (Json{{"started", true}}));
  ASSERT_TRUE(events.wait_for("sync_status", before + 2));
  for (int i = 0; i < 200 && ok("sync.status")["running"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Removed locally only after the upload, so all three count as inserted when they come back.
  for (const Json& c : saved) ok("commands.delete", {{"id", c["id"]}, {"revision", c["revision"]}});

  // Both switches are set after the upload pass, so they act on the restore's own pull. With one
  // record a page, a record renewed after the first page turns up again later.
  cloud.cap_pages(1);
  cloud.renew_after_first_page();
  ok("account.restore.sources");
  Json started = ok("account.restore.start", {{"source", 0}, {"version", 0}, {"takeover", false}, {"replace", false}});
  // Three rows and not four: the repeated record is merged before the review is shown, and the
  // same number is inserted below.
  EXPECT_EQ(ok("review.state", {{"session", started["session"]}})["rows"].size(), 3u);
  Json applied = ok("review.apply", {{"session", started["session"]}});
  EXPECT_EQ(applied["inserted"], 3);
  EXPECT_EQ(ok("commands.list")["commands"].size(), 3u);
}

TEST_F(AccountEngineTest, AWrittenRestoreWhoseJoinFailsIsStillAnAnswer) {
  set_up();
  ok("commands.save", {{"command", command("docs", "/home/docs")}});
  const std::size_t before = events.of_type("sync_status").size();
  ok("sync.now");
  ASSERT_TRUE(events.wait_for("sync_status", before + 2));
  for (int i = 0; i < 200 && ok("sync.status")["running"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ok("account.restore.sources");
  // The records are pulled into the review session here, which is why the review can still be
  // applied after the sign-out.
  Json started = ok("account.restore.start", {{"source", 0}, {"version", 0}, {"takeover", false}, {"replace", true}});
  // Signed out before the review is applied: no device record is left to switch sync back on.
  ok("account.logout");
  // The call must succeed even though the join cannot. The commands are written by then, so an
  // error would wrongly suggest that nothing was restored; the failure is reported inside "cloud"
  // instead.
  Json applied = ok("review.apply", {{"session", started["session"]}});
  ASSERT_TRUE(applied.contains("cloud")) << applied.dump();
  EXPECT_EQ(applied["cloud"]["joined"], false);
  EXPECT_EQ(applied["cloud"]["join_error"], "本机没有记录设备信息，请退出登录后重新登录再开通。");
  // The state reflects the sign-out, so the interface can lead the user straight to the login
  // page.
  EXPECT_EQ(applied["cloud"]["state"]["page"], "login");
}

}  // namespace
