// The composed interface texts.
#include <gtest/gtest.h>

#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/launch_options.hpp"

namespace quorvel_app {
namespace {

class CopyTest : public ::testing::Test {
 protected:
  // The info reader is shared by the whole process. Clearing it returns to dev mode, so a test
  // that called prod() doesn't change the names later tests see.
  void TearDown() override { AppMode::setInfoReader(nullptr); }
  void prod() {
    AppMode::setInfoReader([] { return std::optional<std::string>("prod"); });
  }
};

// No reader is set at first, so the dev name comes back; after prod() the same calls must give the
// plain name, which shows the texts are composed on each call.
TEST_F(CopyTest, AppNameFollowsTheMode) {
  EXPECT_EQ(Copy::appName(), "Quorvel Dev");
  EXPECT_EQ(Copy::quitTitle(), "退出 Quorvel Dev");
  prod();
  EXPECT_EQ(Copy::appName(), "Quorvel");
  EXPECT_EQ(Copy::quitTitle(), "退出 Quorvel");
  EXPECT_EQ(Copy::accountWindowTitle(), "Quorvel · 账户与同步");
}

// Two apps are joined with 和, and each gets its own place to change the key: Spotlight points to
// the system settings, other apps to their own preferences.
TEST_F(CopyTest, HotkeyConflictSentence) {
  prod();
  EXPECT_EQ(Copy::hotkeyConflict({"Spotlight", "Alfred"}, "⌥Space"),
            "Spotlight 和 Alfred 当前也使用 ⌥Space。请在 系统设置 › 键盘 › 键盘快捷键或Alfred "
            "偏好设置中更换它的热键，或给 Quorvel 换一个热键。");
  // Back to dev, so the sentence must now end with the dev name.
  AppMode::setInfoReader(nullptr);
  EXPECT_EQ(Copy::hotkeyConflict({"Raycast"}, "⌘Space"),
            "Raycast 当前也使用 ⌘Space。请在 Raycast 偏好设置中更换它的热键，或给 Quorvel Dev 换一个热键。");
}

TEST_F(CopyTest, Builders) {
  // An empty second part leaves out the separator too.
  EXPECT_EQ(Copy::joined("音乐", ""), "音乐");
  EXPECT_EQ(Copy::joined("音乐", "应用"), "音乐，应用");
  EXPECT_EQ(Copy::rescanSummary(1234, 5), "发现 1234 个应用（新增 5）");
  EXPECT_EQ(Copy::backupLine("2026-01-02 10:00", 12, "4 KB"), "2026-01-02 10:00 · 12 条命令 · 4 KB");
  EXPECT_EQ(Copy::reviewSummary(1, 2, 3, 4), "新增 1 · 覆盖 2 · 保留两者 3 · 跳过 4");
  EXPECT_EQ(Copy::addTitle(""), "添加这一项");
  EXPECT_EQ(Copy::addTitle("gh"), "添加“gh”");
  EXPECT_EQ(Copy::commandSaved("gh"), "已保存“gh”");
  // Counts are written without digit grouping, here and in the 1234 above.
  EXPECT_EQ(Copy::reviewApplied(10000), "已添加 10000 条命令");
  EXPECT_EQ(Copy::commandsRecovered(3), "已恢复 3 条命令");
}

TEST_F(CopyTest, LabelTables) {
  // The last two rows pin the fallback: codes match by exact case, so "Found" gets the same label
  // as an empty code.
  const std::pair<const char*, const char*> verdicts[] = {{"found", "可以搜到"},
                                                          {"hidden", "已被隐藏"},
                                                          {"outside_roots", "不在扫描目录里"},
                                                          {"duplicate", "重复的应用"},
                                                          {"not_an_app", "不是应用"},
                                                          {"unreadable", "无法读取"},
                                                          {"Found", "没有找到"},
                                                          {"", "没有找到"}};
  for (const auto& [code, label] : verdicts) EXPECT_EQ(Copy::dropStatus(code), label) << code;
  const std::pair<const char*, const char*> sources[] = {{"drop", "来源：拖入的项目"},
                                                         {"services", "来源：服务菜单"},
                                                         {"alfred", "来源：Alfred 输入习惯"},
                                                         {"cloud", "来源：从云端恢复命令"},
                                                         {"import_file", "来源：导入文件"}};
  for (const auto& [source, label] : sources) EXPECT_EQ(Copy::sourceLabel(source), label) << source;
}

}  // namespace
}  // namespace quorvel_app
