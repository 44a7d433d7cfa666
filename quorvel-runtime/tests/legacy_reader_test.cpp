/*
 * Legacy launcher lists, given as bytes plus a path, are decoded and parsed into rows, each
 * holding a command, a note and an optional warning or error. read_legacy does the whole job, with
 * the path choosing the format and anchoring relative folders; other tests call parse_altrun,
 * parse_almrun and decode_legacy_text on their own. Two levels of failure are kept apart: a bad
 * entry becomes a row with an error, while an unusable file yields no list at all.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "legacy_texts.hpp"
#include "quorvel_runtime/legacy.hpp"

namespace quorvel_runtime::legacy {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the exact bytes, which matters because the encoding is detected from them. A
// file that cannot be opened gives an empty string instead of failing here.
std::string fixture(const std::string& name) {
  std::ifstream in(fs::path(QUORVEL_TEST_FIXTURES) / "legacy" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A refused file is recorded as a failure but still returns an empty list, so callers assert the
// row count before they index into it.
LegacyList read_ok(const fs::path& path, std::string_view bytes) {
  auto list = read_legacy(path, bytes);
  EXPECT_TRUE(list.has_value()) << (list ? "" : list.error());
  return list ? *list : LegacyList{};
}

// The same list in two encodings must give equal commands and notes, so only the encoding label
// may tell them apart. Detailed checks then need to look at the GBK rows only.
TEST(LegacyReader, AltrunListsInBothEncodingsGiveTheSameRows) {
  const LegacyList gbk = read_ok("/lists/ShortCutList.txt", fixture("ShortCutList-gbk.txt"));
  const LegacyList utf8 = read_ok("/lists/ShortCutList.txt", fixture("ShortCutList-utf8.txt"));
  EXPECT_EQ(gbk.encoding_label, texts::label_gbk);
  EXPECT_EQ(utf8.encoding_label, texts::label_utf8);
  EXPECT_EQ(gbk.format_label, texts::label_altrun);
  ASSERT_EQ(gbk.rows.size(), 6u);
  for (std::size_t i = 0; i < gbk.rows.size(); ++i) {
    EXPECT_EQ(gbk.rows[i].command, utf8.rows[i].command) << i;
    EXPECT_EQ(gbk.rows[i].note, utf8.rows[i].note) << i;
  }

  const auto& notepad = gbk.rows[0];
  EXPECT_EQ(notepad.command.alias, "记事本");
  EXPECT_EQ(notepad.command.target, R"(C:\Windows\notepad.exe)");
  EXPECT_EQ(notepad.note, R"(来源：ALTRun 第 2 行 · 参数类型：静态 · 原命令：C:\Windows\notepad.exe)");
  EXPECT_FALSE(notepad.error.has_value());

  // A dynamic parameter type is an error on its row, yet the note still records the type so that
  // the user can find the source entry.
  EXPECT_EQ(gbk.rows[1].error, texts::fill(texts::altrun_dynamic_type, "%1"));
  EXPECT_NE(gbk.rows[1].note.find("参数类型：%1"), std::string::npos);

  EXPECT_EQ(gbk.rows[2].command.alias, "calc");
  // A bare program name gets the folder of the list file as its working directory.
  EXPECT_EQ(gbk.rows[2].command.working_dir, "/lists");
  // Full-width commas only: split at them; an empty title becomes the alias.
  EXPECT_EQ(gbk.rows[3].command.title, "说明");
  EXPECT_EQ(gbk.rows[3].command.target, "https://example.com/说明");

  EXPECT_EQ(gbk.rows[4].error, std::string(texts::altrun_new_incomplete));
  EXPECT_EQ(gbk.rows[4].command.alias, "line-6");
  EXPECT_EQ(gbk.rows[4].command.title, "第 6 行");
  EXPECT_EQ(gbk.rows[5].error, std::string(texts::altrun_old_unreadable));
}

// The letter F alone does not select the new format; a bar must be present as well. A flag number
// too large to parse is reported as an incomplete line, and a single percent sign, as in "100%
// sure", is not taken for a variable reference.
TEST(LegacyReader, AltrunLineCases) {
  struct Case {
    const char* line;
    std::optional<std::string_view> error;
  };
  const Case cases[] = {
      {"Firefox,浏览器,firefox.exe", std::nullopt},  // F without a bar is the old format
      {"Fx,a,b|c", texts::altrun_new_incomplete},    // F with a bar is the new format
      {"F+7||a|b|c.exe", std::nullopt},
      {"F99999999999999999999||a|b|c.exe", texts::altrun_new_incomplete},
      {"F1|||b|c.exe", texts::altrun_new_incomplete},               // empty alias
      {"w,Windows,%windir%\\explorer.exe", texts::altrun_markers},  // environment reference
      {"c,clip,paste %clipboard%", texts::altrun_markers},
      {"at,at,@run", texts::altrun_markers},
      {"pct,percent,100% sure", std::nullopt},
      {"全，角，c.exe", std::nullopt},               // full-width commas only
      {"a,b，c.exe", texts::altrun_old_unreadable},  // an ASCII comma rules out the others
  };
  // Each input must produce exactly one row, with or without an error, so no line vanishes from
  // the import without a trace.
  for (const auto& c : cases) {
    auto rows = parse_altrun(c.line, std::nullopt);
    ASSERT_TRUE(rows.has_value()) << c.line;
    ASSERT_EQ(rows->size(), 1u) << c.line;
    EXPECT_EQ((*rows)[0].error, c.error ? std::optional<std::string>(std::string(*c.error)) : std::nullopt) << c.line;
  }
}

TEST(LegacyReader, NotesNameTheParameterTypeAndTheStemGivesAMissingName) {
  auto altrun = parse_altrun("F3|%1|a|b|c.exe", std::nullopt);
  ASSERT_TRUE(altrun.has_value());
  EXPECT_EQ((*altrun)[0].error, std::string("ALTRun 动态参数类型 %1 不能无损迁移；请在源文件中改为静态命令"));
  EXPECT_EQ((*altrun)[0].note, "来源：ALTRun 第 1 行 · 参数类型：%1 · 原命令：c.exe");

  // Section and key names are matched without regard to case. With no name given, the alias comes
  // from the file name without its extension: /opt/tools/run.sh becomes "run".
  auto almrun = parse_almrun("[CMDS/4]\nCMD=/opt/tools/run.sh\n", std::nullopt);
  ASSERT_TRUE(almrun.has_value());
  EXPECT_EQ((*almrun)[0].command.target, "/opt/tools/run.sh");
  EXPECT_EQ((*almrun)[0].command.alias, "run");
  EXPECT_FALSE((*almrun)[0].error.has_value());
}

// An alias may not contain blanks, so "my tool" becomes "my-tool" with a warning. The empty title
// takes the original spelling, not the replaced one.
TEST(LegacyReader, AliasWithBlankIsReplacedAndNoted) {
  auto rows = parse_altrun("my tool,,tool.exe", std::nullopt);
  ASSERT_TRUE(rows.has_value());
  const auto& row = (*rows)[0];
  EXPECT_EQ(row.command.alias, "my-tool");
  EXPECT_EQ(row.command.title, "my tool");
  EXPECT_EQ(row.warning, std::string("别名「my tool」含空格，已改为「my-tool」"));
}

// Rows follow the numeric value of the group, not its text. That is why [cmds\2] and [cmds/02]
// form one group: slash direction and leading zeros do not matter.
TEST(LegacyReader, AlmrunGroupsInNumberOrder) {
  const LegacyList list = read_ok("/lists/ALMRun.ini", fixture("ALMRun.ini"));
  EXPECT_EQ(list.format_label, texts::label_almrun);
  ASSERT_EQ(list.rows.size(), 3u);

  const auto& two = list.rows[0];  // [cmds\2] continued by [cmds/02]
  EXPECT_EQ(two.command.alias, "notepad");
  EXPECT_EQ(two.command.title, "记事本");
  EXPECT_EQ(two.command.working_dir, "/lists/tools");
  EXPECT_EQ(two.note, "来源：ALMRun [cmds/2]（约第 8 行） · 原热键：无 · 原命令：notepad.exe");

  EXPECT_EQ(list.rows[1].error, std::string(texts::almrun_lua));

  const auto& ten = list.rows[2];
  EXPECT_EQ(ten.command.alias, "编辑器");
  EXPECT_EQ(ten.command.target, R"(C:\Program Files\Editor\editor.exe)");
  EXPECT_EQ(ten.command.args, std::vector<std::string>{"-n"});
  EXPECT_NE(ten.note.find("原热键：Ctrl+E"), std::string::npos);
}

TEST(LegacyReader, AlmrunGroupErrors) {
  auto rows =
      parse_almrun("[cmds/1]\ncmd=a.exe\ncmd=b.exe\n[cmds/2]\nname=x\njunk\n[cmds/3]\ncmd=run %PATH%\n", std::nullopt);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ((*rows)[0].error, std::string("分组内存在重复键：cmd"));
  EXPECT_EQ((*rows)[0].command.target, "b.exe");
  EXPECT_EQ((*rows)[1].error, std::string("第 6 行不是 key=value"));
  EXPECT_EQ((*rows)[2].error, std::string(texts::almrun_dynamic));
}

// These inputs are refused as a whole, with one message and no rows, unlike the single-entry
// errors above.
TEST(LegacyReader, FileRefusals) {
  struct Case {
    const char* name;
    fs::path path;
    std::string bytes;
    std::string_view message;
  };
  const Case cases[] = {
      {"old ALMRun layout", "/l/a.ini", "[Command/1]\ncmd=x.exe\n", texts::almrun_old_layout},
      {"no groups", "/l/a.ini", "[Config]\nx=1\n", texts::almrun_no_groups},
      {"other extension", "/l/a.csv", "a,b,c", texts::unsupported_extension},
      {"undecodable in both", "/l/a.txt", "a,b,\xff\xff", texts::undecodable},
  };
  for (const auto& c : cases) {
    auto list = read_legacy(c.path, c.bytes);
    ASSERT_FALSE(list.has_value()) << c.name;
    EXPECT_EQ(list.error(), c.message) << c.name;
  }
}

TEST(LegacyReader, RowLimitRefusesWholeFile) {
  std::string text;
  // The loop includes max_rows itself, so it writes one line more than the limit allows. The
  // result must be an error and not a list cut to the limit.
  for (std::size_t i = 0; i <= max_rows; ++i) text += "a" + std::to_string(i) + ",t,x.exe\n";
  auto rows = parse_altrun(text, std::nullopt);
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error(), texts::too_many_rows);
}

TEST(LegacyReader, Utf16WithByteOrderMarkDecodes) {
  // The length is passed explicitly because the text contains zero bytes: two for the byte order
  // mark plus five two-byte units make 12. The literal is split after \xFE so that the following
  // "a" is not read as another hex digit.
  const std::string bytes(
      "\xFF\xFE"
      "a\0,\0b\0,\0c\0",
      12);
  auto decoded = decode_legacy_text(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->text, "a,b,c");
  // UTF-16 input reports the same label as GBK input, so the label cannot be used to tell those
  // two apart.
  EXPECT_EQ(decoded->encoding_label, texts::label_gbk);
}

TEST(LegacyReader, GbkFollowsTheEncodingStandard) {
  auto euro = decode_legacy_text("\x80\xC4\xE3");  // a lone 0x80 is the euro sign, then 你
  ASSERT_TRUE(euro.has_value());
  EXPECT_EQ(euro->text, "€你");
  // A valid pair followed by a byte that cannot start a character fails the whole text; the part
  // already decoded is not returned.
  EXPECT_FALSE(decode_legacy_text("\xC4\xE3\xFF").has_value());
  EXPECT_FALSE(decode_legacy_text("\xC4").has_value());  // cut short
}

}  // namespace
}  // namespace quorvel_runtime::legacy
