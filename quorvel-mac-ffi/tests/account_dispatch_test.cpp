// The account and sync operations by name, before any helper work: the order of the checks, the parameters of
// each operation and the three operations that need no helper.

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

// Two tests below walk this whole list, so an operation is covered by them only when its name
// stands here.
const std::vector<std::string> all_names = {
    "account.state",
    "account.login.send_code",
    "account.login.verify",
    "account.login.password",
    "account.logout",
    "account.password.check",
    "account.setup.create_keys",
    "account.recovery.confirm",
    "account.recovery.save_file",
    "account.recovery.discard",
    "account.setup.finish",
    "account.unlock",
    "account.start_fresh",
    "account.disable_sync",
    "account.enable_sync",
    "account.overview",
    "sync.status",
    "sync.now",
    "sync.resumed",
    "account.devices.list",
    "account.devices.rename",
    "account.devices.remove",
    "account.devices.delete_data",
    "account.history.list",
    "account.restore.sources",
    "account.restore.versions",
    "account.restore.options",
    "account.restore.start",
    "account.security.verify_secret",
    "account.security.change_password",
    "account.security.new_recovery",
    "account.delete",
};

class AccountDispatchTest : public EngineTest {
 protected:
  // A helper file that exists and may run: enough for the availability check, never asked here.
  void open_with_helper() {
    write_text(home / "helper", "#!/bin/sh\nexit 3\n");
    // The execute bit is added to whatever permissions the new file already has, so it stays
    // readable and writable as before.
    fs::permissions(home / "helper", fs::perms::owner_exec, fs::perm_options::add);
    open({{"sync_helper", (home / "helper").string()}});
  }
};

// Opens without the sync_helper setting. Each name outside the three exceptions must give the same
// unsupported error even though no parameters are passed, which shows that availability is checked
// before parameters are read.
TEST_F(AccountDispatchTest, WithoutHelperOnlyTheThreeHelperFreeOperationsAnswer) {
  open();
  for (const auto& name : all_names) {
    if (name == "account.state" || name == "sync.status" || name == "account.password.check") continue;
    EXPECT_EQ(error(name), (Json{{"code", "unsupported"}, {"message", "这个版本不含云端组件"}})) << name;
  }
  Json state = ok("account.state");
  EXPECT_EQ(state["available"], false);
  EXPECT_EQ(state["page"], "login");
  EXPECT_EQ(state["entry"], (Json{{"text", "未登录 · 仅本机"}, {"tone", "neutral"}, {"email", ""}}));
  EXPECT_EQ(state["default_device_name"], "我的 Mac");
  // Pins the number of members, so adding or dropping one fails here even when none of the values
  // compared above changes.
  EXPECT_EQ(state.size(), 12u);
  EXPECT_EQ(ok("sync.status"), (Json{{"enabled", false},
                                     {"running", false},
                                     {"ok", false},
                                     {"paused", false},
                                     {"error", nullptr},
                                     {"text", "未登录 · 仅本机"},
                                     {"tone", "neutral"},
                                     {"last_sync_ms", nullptr}}));
  // An empty password is a valid request, not an error: the answer carries no strength text but
  // still names the length problem.
  EXPECT_EQ(ok("account.password.check", {{"password", ""}, {"again", ""}}),
            (Json{{"strength_text", ""}, {"strength_tone", "neutral"}, {"problem", "加密密码至少需要 10 个字符。"}}));
  // Both fields are required even though only one is being judged; an absent again is refused,
  // while the empty one above is accepted.
  EXPECT_EQ(error("account.password.check", {{"password", "x"}})["message"], "缺少参数 again");
}

TEST_F(AccountDispatchTest, UnknownNamesComeFirstAndADamagedLibraryComesNext) {
  // Has to be in place before the engine opens. The open itself still succeeds, and the damage
  // shows up in the answers of the single operations.
  write_text(data_dir / "quorvel.db", "this is not a database file at all, just text that fills a page or so");
  open_with_helper();
  // Names are matched exactly: a capital letter or a trailing space makes a name unknown, and that
  // is reported even though the library is damaged.
  for (const char* name : {"account.nope", "sync.later", "Account.state", "account.state "}) {
    EXPECT_EQ(error(name), (Json{{"code", "unsupported"}, {"message", "当前版本不支持这个操作"}})) << name;
  }
  // The helper is present, so the missing cloud component cannot be the cause. Operations with
  // required parameters, such as account.delete, get none here and still report the database, so
  // the library is checked before the parameters. The three helper-free operations are held to the
  // same rule.
  for (const auto& name : all_names) {
    EXPECT_EQ(error(name), (Json{{"code", "database"}, {"message", "命令库无法打开，请在恢复窗口中选择备份恢复"}}))
        << name;
  }
}

// Runs on a sound library with a helper, so the parameter checks are the first thing that can
// fail. Absent and wrongly typed values have separate messages, and each names the parameter at
// fault.
TEST_F(AccountDispatchTest, ParametersAreReadInOrderWithTheirErrors) {
  open_with_helper();
  struct Case {
    std::string name;
    Json params;
    std::string message;
  };
  // The rows also fix finer rules. A null email counts as wrongly typed, but a null password in
  // account.unlock is passed over and the check moves on to recovery_key. The typed value must be
  // an array of exactly four strings: three, five, or four with a number among them are refused. A
  // source must be a whole number from zero up, so "0", 1.5 and -1 fail. With takeover 1 and no
  // replace, the error is about takeover, because it is read first.
  const std::vector<Case> cases = {
      {"account.login.send_code", {}, "缺少参数 email"},
      {"account.login.send_code", {{"email", 5}}, "参数 email 格式不正确"},
      {"account.login.verify", {{"email", "a@b.c"}}, "缺少参数 code"},
      {"account.login.verify", {{"code", "1"}}, "缺少参数 email"},
      {"account.login.password", {{"email", nullptr}, {"password", "p"}}, "参数 email 格式不正确"},
      {"account.login.password", {{"email", "a@b.c"}}, "缺少参数 password"},
      {"account.password.check", {{"again", "x"}}, "缺少参数 password"},
      {"account.setup.create_keys", {{"password", 1234567890}}, "参数 password 格式不正确"},
      {"account.recovery.confirm", {{"typed", {"a", "b", "c"}}}, "参数 typed 格式不正确"},
      {"account.recovery.confirm", {{"typed", {"a", "b", "c", "d", "e"}}}, "参数 typed 格式不正确"},
      {"account.recovery.confirm", {{"typed", {"a", "b", "c", 4}}}, "参数 typed 格式不正确"},
      {"account.recovery.confirm", {}, "缺少参数 typed"},
      {"account.recovery.save_file", {}, "缺少参数 path"},
      {"account.setup.finish", {}, "缺少参数 device_name"},
      {"account.unlock", {{"password", 5}}, "参数 password 格式不正确"},
      {"account.unlock", {{"password", nullptr}, {"recovery_key", true}}, "参数 recovery_key 格式不正确"},
      {"account.start_fresh", {{"device_name", Json::array()}}, "参数 device_name 格式不正确"},
      {"account.devices.list", {{"oldest_first", "yes"}}, "参数 oldest_first 格式不正确"},
      {"account.devices.rename", {{"name", "x"}}, "缺少参数 device_id"},
      {"account.devices.rename", {{"device_id", "x"}}, "缺少参数 name"},
      {"account.devices.remove", {}, "缺少参数 device_id"},
      {"account.devices.delete_data", {}, "缺少参数 space_id"},
      {"account.restore.versions", {{"source", "0"}}, "参数 source 格式不正确"},
      {"account.restore.options", {{"source", 1.5}}, "参数 source 格式不正确"},
      {"account.restore.start", {{"source", 0}}, "缺少参数 version"},
      {"account.restore.start", {{"source", -1}}, "参数 source 格式不正确"},
      {"account.restore.start", {{"source", 0}, {"version", 0}, {"takeover", 1}}, "参数 takeover 格式不正确"},
      {"account.restore.start", {{"source", 0}, {"version", 0}, {"takeover", true}}, "缺少参数 replace"},
      {"account.security.verify_secret", {{"recovery_key", 7}}, "参数 recovery_key 格式不正确"},
      {"account.security.change_password", {{"password", "x"}}, "缺少参数 again"},
      {"account.delete", {}, "缺少参数 confirm_email"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error(c.name, c.params), (Json{{"code", "invalid_argument"}, {"message", c.message}}))
        << c.name << " " << c.params.dump();
  }
  // A parameter object that is no object has no keys.
  EXPECT_EQ(error("account.delete", Json::array())["message"], "缺少参数 confirm_email");
}

// Every request here has well-formed parameters, so the answers come from the checks behind the
// parameter reading: what state the account is in and whether the values make sense.
TEST_F(AccountDispatchTest, HostOperationsAnswerWithoutAnythingToDo) {
  open_with_helper();
  EXPECT_EQ(ok("sync.now"), (Json{{"started", false}}));
  EXPECT_EQ(ok("sync.resumed"), Json::object());
  EXPECT_EQ(ok("account.recovery.discard"), Json::object());
  // No session file: signed out without asking the helper.
  Json state = ok("account.state");
  EXPECT_EQ(state["available"], true);
  EXPECT_EQ(state["page"], "login");
  // Zero is a valid source number, but no device has been listed yet, so there is nothing it can
  // select.
  EXPECT_EQ(error("account.restore.versions", {{"source", 0}})["message"], "没有这台设备，请重新选择");
  // Four strings pass the shape check that three or five fail, and the request then stops because
  // no recovery key is waiting.
  EXPECT_EQ(error("account.recovery.confirm", {{"typed", {"a", "b", "c", "d"}}})["message"], "没有需要确认的恢复密钥");
  EXPECT_EQ(error("account.recovery.save_file", {{"path", (home / "k.txt").string()}})["message"],
            "没有需要保存的恢复密钥");
  // The empty name would be refused as well; getting this message shows that the confirmed
  // recovery key is checked first.
  EXPECT_EQ(error("account.setup.finish", {{"device_name", ""}})["message"], "请先确认已保存恢复密钥");
  EXPECT_EQ(error("account.unlock")["message"], "请输入加密密码或恢复密钥");
  EXPECT_EQ(error("account.security.verify_secret", {{"password", "a"}, {"recovery_key", "b"}})["message"],
            "加密密码和恢复密钥只能二选一");
  // Blanks alone count as no key, so this is reported as missing input and not as a wrong key.
  EXPECT_EQ(error("account.security.verify_secret", {{"recovery_key", "  "}})["message"], "请输入恢复密钥");
  EXPECT_EQ(error("account.security.verify_secret", {{"password", ""}})["message"], "请输入加密密码");
  // Nine Chinese characters take 27 bytes in UTF-8, so the minimum of ten is counted in characters
  // and not in bytes.
  EXPECT_EQ(error("account.setup.create_keys", {{"password", "九个汉字九个汉字九"}})["message"],
            "加密密码至少需要 10 个字符。");
  // Both texts have ten characters and differ only in the last one, so the length rule is met and
  // the mismatch is what gets reported.
  EXPECT_EQ(error("account.security.change_password", {{"password", "abcdefghij"}, {"again", "abcdefghik"}})["message"],
            "两次输入的加密密码不一样，请重新输入。");
  EXPECT_EQ(error("account.start_fresh", {{"device_name", " \t "}})["message"], "请填写设备名称。");
  EXPECT_EQ(error("account.devices.rename", {{"device_id", "d"}, {"name", ""}})["message"], "请填写设备名称。");
  // One broken rule per address, in order: nothing before the at sign, a domain without a dot, a
  // domain starting with a dot, one ending with a dot, a second at sign, and a space.
  for (const char* email : {"@b.c", "a@bc", "a@.b.c", "a@b.c.", "a@b@c.d", "a b@c.d"}) {
    EXPECT_EQ(error("account.login.send_code", {{"email", email}})["message"],
              "邮箱地址不正确，请检查后重新输入，例如 name@example.com。")
        << email;
  }
}

TEST_F(AccountDispatchTest, SecretsNeverReachTheLogOrAnErrorMessage) {
  open_with_helper();
  const std::string secret = "geheim-加密-0xC0FFEE";
  // Each operation gets its secret wrapped in an array, a wrong type that forces the error path,
  // where a message quoting the offending value would expose it.
  for (const char* name : {"account.login.password", "account.setup.create_keys", "account.unlock",
                           "account.security.change_password", "account.security.verify_secret"}) {
    Json failure = error(name, {{"email", Json::array({secret})},
                                {"password", Json::array({secret})},
                                {"again", secret},
                                {"recovery_key", Json::array({secret})}});
    // Only the ASCII tail is searched for, so a leak is still found if the other characters were
    // escaped on the way.
    EXPECT_EQ(failure.dump().find("0xC0FFEE"), std::string::npos) << name;
    EXPECT_EQ(failure["code"], "invalid_argument") << name;
  }
  // Closing first ends the engine's threads, so the log files are complete when they are read.
  close();
  for (const auto& entry : fs::recursive_directory_iterator(data_dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".log") {
      EXPECT_EQ(read_text(entry.path()).find("0xC0FFEE"), std::string::npos) << entry.path();
    }
  }
}

}  // namespace
}  // namespace quorvel_test
