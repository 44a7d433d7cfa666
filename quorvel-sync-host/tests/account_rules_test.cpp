/*
 * Pins the account rules and texts to fixed inputs and exact results, mostly as tables whose rows
 * sit on either side of a limit. Times are passed in as numbers, so no test depends on the clock.
 */
#include <gtest/gtest.h>

#include <quorvel_sync_host/account_rules.hpp>

namespace account = quorvel_sync_host::account;

// Length is counted in characters, not bytes: nine Chinese characters take 27 bytes in UTF-8 and
// are still too short, while ten are enough. Length alone does not help either: the twelve
// characters of ababababab!! use only three different ones and stay weak.
TEST(PasswordRules, StrengthTable) {
  struct Case {
    std::string password;
    std::string label;
    std::string tone;
  };
  const std::vector<Case> cases = {
      {"", "", "neutral"},
      {"abcdefghi", "太短", "danger"},
      {"aaaaaaaaaa", "弱", "warning"},
      {"abcdefghij", "弱", "warning"},
      {"abcdefghi1", "中", "info"},
      {"Abcdefgh1!", "较强", "success"},
      {"abc def ghi jkl mnop", "较强", "success"},
      {"abAB12abAB", "中", "info"},
      {"ababababab!!", "弱", "warning"},
      {"一二三四五六七八九十", "中", "info"},
      {"九个汉字九个汉字九", "太短", "danger"},
  };
  for (const auto& c : cases) {
    const auto s = account::password_strength(c.password);
    EXPECT_EQ(s.label, c.label) << c.password;
    EXPECT_EQ(s.tone, c.tone) << c.password;
  }
}

// An empty result means the password is accepted. Nine characters are refused even when both
// entries agree, and two long enough entries that differ in the last letter get the mismatch text.
TEST(PasswordRules, Problems) {
  EXPECT_EQ(account::password_problem("", ""), "加密密码至少需要 10 个字符。");
  EXPECT_EQ(account::password_problem("九个汉字九个汉字九", "九个汉字九个汉字九"), "加密密码至少需要 10 个字符。");
  EXPECT_EQ(account::password_problem("一二三四五六七八九十", "一二三四五六七八九十"), std::nullopt);
  EXPECT_EQ(account::password_problem("abcdefghij", "abcdefghik"), "两次输入的加密密码不一样，请重新输入。");
}

// Picks are four different zero-based indexes in ascending order, fixed by the four bytes given.
// With exactly four groups all are taken; with fewer there is no result.
TEST(RecoveryRules, PickGroups) {
  const std::array<std::uint8_t, 4> zeros{0, 0, 0, 0}, sevens{7, 7, 7, 7};
  EXPECT_EQ(account::pick_groups(8, zeros), (std::array<std::uint32_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(account::pick_groups(8, sevens), (std::array<std::uint32_t, 4>{1, 3, 5, 7}));
  EXPECT_EQ(account::pick_groups(4, sevens), (std::array<std::uint32_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(account::pick_groups(3, sevens), std::nullopt);
  EXPECT_EQ(account::pick_groups(0, sevens), std::nullopt);
  // The label counts from one, so index 0 is shown as group 1 and index 7 as group 8.
  EXPECT_EQ(account::groups_label({0, 2, 5, 7}), "第 1、3、6、8 组");
}

TEST(RecoveryRules, GroupsMatch) {
  const std::string key = "AB10-CD2E-FGHJ-KM01-NPQR-STUV-WXYZ-2345";
  // Selects AB10, KM01, WXYZ and 2345 from the key above.
  const std::array<std::uint32_t, 4> picks{0, 3, 6, 7};
  struct Case {
    std::array<std::string, 4> typed;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{"AB10", "KM01", "WXYZ", "2345"}, true},
      {{"ab10", "km01", "wxyz", "2345"}, true},
      {{"AB 10", "KM-01-", " WXYZ", "23\u300045"}, true},
      {{"ABIO", "KMOL", "WXYZ", "2345"}, true},
      {{"AB10", "KM01", "WXYZ", ""}, false},
      {{"AB10", "KM01", "WXYZ", "  "}, false},
      {{"AB10", "KM02", "WXYZ", "2345"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(account::groups_match(key, picks, c.typed), c.ok) << c.typed[1];
  // The key has only two groups, so picks 2 and 3 point past its end and the check fails.
  EXPECT_FALSE(account::groups_match("AB10-CD2E", {0, 1, 2, 3}, {"AB10", "CD2E", "X", "Y"}));
  // The key's own letters are folded too: ILO0 reads as 1100. The same group may be picked twice.
  EXPECT_TRUE(account::groups_match("ILO0-1", {0, 0, 1, 1}, {"1100", "1100", "l", "i"}));
}

// The whole text is compared, including the Windows line ends and the blank lines that set the key
// apart.
TEST(RecoveryRules, FileText) {
  EXPECT_EQ(account::recovery_file_text("K-1"),
            "Quorvel 恢复密钥\r\n\r\nK-1\r\n\r\n忘记加密密码时，用这个恢复密钥找回云端数据。\r\n"
            "请把它存放在安全的地方，不要发给别人。\r\n");
}

// Blanks around the address are ignored, but one inside it fails, the wide space included. The
// part after the single @ needs a dot that is neither its first nor its last character.
TEST(EmailRules, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a@b.c", true},   {"  a@b.c\t", true}, {"@b.c", false},    {"a@bc", false}, {"a@.b.c", false},
      {"a@b.c.", false}, {"a@b@c.d", false},  {"a b@c.d", false}, {"", false},     {"a@b\u3000.c", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(account::valid_email(text), ok) << text;
}

// The flag of login_error chooses between the password and the code wording, and only for
// unauthorized; a network error keeps its own message. join_error names the removed device only
// for forbidden with a false flag, otherwise the helper's message comes through.
TEST(AccountTexts, SignInAndJoinErrors) {
  const account::HelperError unauthorized{"unauthorized", "登录已失效，请重新登录。"};
  const account::HelperError forbidden{"forbidden", "x"};
  EXPECT_EQ(account::login_error(unauthorized, true), "邮箱或登录密码不正确。");
  EXPECT_EQ(account::login_error(unauthorized, false), "验证码不正确或已过期，请重新输入或重新发送。");
  EXPECT_EQ(account::login_error({"network", "暂时连不上"}, true), "暂时连不上");
  EXPECT_EQ(account::join_error(false, forbidden, "旧 Mac"),
            "「旧 "
            "Mac」已经从这个账户移除，不能再沿用它的设备身份。命令已经恢复到本机，可以返回后选「全新开始」，把这台电脑"
            "作为新设备开通。");
  EXPECT_EQ(account::join_error(true, forbidden, "旧 Mac"), "x");
}

// The wording depends on whether the device is this computer. An unknown platform name such as
// linux is shown as it came.
TEST(AccountTexts, RemoveAndPlatform) {
  const auto self = account::remove_text("我的 Mac", true);
  EXPECT_EQ(self.title, "移除这台电脑？");
  EXPECT_EQ(
      self.message,
      "「我的 Mac」会停止同步并在这台电脑上退出登录，本机的命令保留。它在云端的数据也保留，之后可以在设备列表里删除。");
  const auto other = account::remove_text("PC", false);
  EXPECT_EQ(other.title, "移除「PC」？");
  EXPECT_EQ(other.message, "那台设备会退出登录、不再同步，设备数随之减少。它在云端的数据保留，之后可以在这里删除。");
  EXPECT_EQ(account::platform_text("macos"), "macOS");
  EXPECT_EQ(account::platform_text("windows"), "Windows");
  EXPECT_EQ(account::platform_text("linux"), "linux");
  EXPECT_TRUE(account::same_platform("macos", true));
  EXPECT_FALSE(account::same_platform("windows", true));
  EXPECT_TRUE(account::same_platform("windows", false));
}

TEST(AccountTexts, DeviceOrder) {
  auto device = [](std::string id, std::optional<std::string> synced, bool current, bool removed) {
    quorvel_sync::ipc::DeviceInfo d;
    d.id = std::move(id);
    d.last_sync_at = std::move(synced);
    d.current = current;
    if (removed) d.removed_at = "2026-01-01T00:00:00Z";
    return d;
  };
  // The removed device has the latest sync time, so only its removal can put it last.
  const std::vector<quorvel_sync::ipc::DeviceInfo> devices = {
      device("gone", "2026-03-09T00:00:00Z", false, true),
      device("me", "2026-03-01T00:00:00Z", true, false),
      device("new", "2026-03-08T00:00:00Z", false, false),
      device("never", std::nullopt, false, false),
      device("bad", "yesterday", false, false),
  };
  auto ids = [](const std::vector<quorvel_sync::ipc::DeviceInfo>& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d.id);
    return out;
  };
  auto newest = devices;
  account::sort_devices(newest, false);
  // The current device leads although new synced later. A missing sync time and an unreadable one
  // both rank below a real one.
  EXPECT_EQ(ids(newest), (std::vector<std::string>{"me", "new", "never", "bad", "gone"}));
  auto oldest = devices;
  oldest[1].created_at = "2026-02-01T00:00:00Z";  // me
  oldest[2].created_at = "2026-01-01T00:00:00Z";  // new: joined first, though it synced later
  oldest[3].created_at = "2026-02-01T00:00:00Z";  // never: same time as me, after it by id
  oldest[4].created_at = "2026-03-01T00:00:00Z";  // bad
  account::sort_devices(oldest, true);
  // In this order the current device gets no special place: me joined after new and comes second.
  EXPECT_EQ(ids(oldest), (std::vector<std::string>{"new", "me", "never", "bad", "gone"}))
      << "oldest first is the join time ascending, ties by id, removed devices last";
}

TEST(TimeTexts, AgeTable) {
  const std::int64_t day = 86400000;
  const std::int64_t now = 1000 * day;
  // now is a whole number of seconds, so writing it as text loses nothing and the ages below are
  // exact.
  const std::string at = account::utc_text(now);
  struct Case {
    std::int64_t ago;
    std::string text;
  };
  // Ages are rounded down: 59999 ms is still just now, 60000 ms is one minute, and one millisecond
  // short of a day is 23 hours. A time 5 s in the future also reads as just now.
  const std::vector<Case> cases = {{59999, "刚刚"}, {60000, "1 分钟前"}, {day - 1, "23 小时前"},
                                   {day, "1 天前"}, {-5000, "刚刚"},     {3 * 3600000, "3 小时前"}};
  for (const auto& c : cases) {
    EXPECT_EQ(account::when_text(at, now + c.ago), c.text) << c.ago;
  }
  EXPECT_EQ(account::when_text(std::nullopt, now), "还没有同步");
  // Text that is not a time is shown unchanged.
  EXPECT_EQ(account::when_text("gestern", now), "gestern");
  EXPECT_EQ(account::last_sync_text(std::nullopt, now), "还没有同步");
  EXPECT_EQ(account::last_sync_text(at, now + 120000), "最后同步 2 分钟前");
}

TEST(TimeTexts, Rfc3339) {
  // A zone is required and nothing may follow it; a space may replace the T, but no X. Fractions
  // are cut to milliseconds, so .123456 gives 123. The offset is taken off to reach UTC: 10:00 at
  // -01:30 is 11:30, hence the added 5400000 ms.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01 00:00:01.5Z", 1500},
      {"1970-01-01T08:00:00+08:00", 0},
      {"1970-01-01T00:00:00.123456Z", 123},
      {"1970-01-01T00:00:00", std::nullopt},
      {"1970-01-01T00:00:00Zx", std::nullopt},
      {"2026-03-05T10:00:00-01:30", 1772704800000 + 5400000},
      {"1970-01-01X00:00:00Z", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(account::parse_rfc3339_ms(text), ms) << text;
  EXPECT_EQ(account::utc_text(1772704800000), "2026-03-05T10:00:00Z");
  // Milliseconds are cut, not rounded: 1999 ms is second 1.
  EXPECT_EQ(account::utc_text(1999), "1970-01-01T00:00:01Z");
}

// Leading zeros are dropped in the day text, and input that is not a full date comes back
// unchanged.
TEST(TimeTexts, DayAndDate) {
  EXPECT_EQ(account::day_text("2026-12-25"), "12 月 25 日");
  EXPECT_EQ(account::day_text("2026-06-03"), "6 月 3 日");
  EXPECT_EQ(account::day_text("2026-1"), "2026-1");
  EXPECT_EQ(account::day_text("2026-xx-03"), "2026-xx-03");
  EXPECT_EQ(account::date_text("2026-03-05T10:00:00Z"), "2026-03-05");
  EXPECT_EQ(account::date_text("2026-03"), "2026-03");
  // The tenth byte is the first of a three-byte character; cutting there would leave broken UTF-8,
  // so the text is returned whole.
  EXPECT_EQ(account::date_text("2026-03-0\xE4\xB8\x80"), "2026-03-0\xE4\xB8\x80");
}
