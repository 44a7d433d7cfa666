/*
 * Checks the text and path helpers against literal inputs, with no files touched. The cases
 * concentrate on edges: broken UTF-8, Unicode spaces, sibling folders sharing a prefix, dot names
 * and the root. The last test changes the process environment and puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "quorvel_mac_sys/paths.hpp"
#include "quorvel_mac_sys/text.hpp"

namespace quorvel_mac_sys {
namespace {

// E4 B8 is a valid beginning cut short, so it becomes one U+FFFD. C0 can never start a sequence
// and ED may not be followed by A0, so there each byte is replaced separately: two and three
// marks.
TEST(LossyUtf8, ReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE4\xB8", "\xEF\xBF\xBD"},                              // truncated sequence: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(TrimWhite, RemovesUnicodeSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white(" \t\u3000名 字\u00A0\r\n"), "名 字");
  EXPECT_EQ(trim_white("   "), "");
  EXPECT_EQ(trim_white("x"), "x");
}

TEST(Fill, FillsPlaceholdersInOrder) {
  EXPECT_EQ(fill("无法用“{}”打开“{}”", {"Preview", "a"}), "无法用“Preview”打开“a”");
  // Surplus arguments are dropped without a trace.
  EXPECT_EQ(fill("no holes", {"x"}), "no holes");
}

TEST(Paths, CompareByWholeComponents) {
  EXPECT_TRUE(is_under("/Applications/Foo.app", "/Applications"));
  // A folder counts as being under itself.
  EXPECT_TRUE(is_under("/Applications/", "/Applications"));
  EXPECT_TRUE(is_under("/Applications//Foo.app/./Contents", "/Applications/Foo.app/"));
  // A plain string prefix test would wrongly accept this sibling.
  EXPECT_FALSE(is_under("/Applications2/Foo.app", "/Applications"));
  EXPECT_FALSE(is_under("/Applications", "/Applications/Foo.app"));
  EXPECT_TRUE(same_path("/a/b/", "/a//b"));
  EXPECT_EQ(path_key("/a/b/"), path_key("/a/b"));
  EXPECT_NE(path_key("/a/b"), path_key("a/b"));
}

TEST(Paths, NamesStemsAndExtensions) {
  EXPECT_EQ(file_stem_of("/x/Safari.app"), "Safari");
  EXPECT_EQ(file_stem_of("/x/a.b.app/"), "a.b");
  // A leading dot starts a name, not an extension, so the whole name is the stem.
  EXPECT_EQ(file_stem_of("/x/.app"), ".app");
  EXPECT_EQ(file_stem_of("/"), std::nullopt);
  EXPECT_TRUE(has_app_extension("/x/Foo.APP"));
  EXPECT_TRUE(has_app_extension("/x/Foo.app/"));
  EXPECT_FALSE(has_app_extension("/x/.app"));
  EXPECT_FALSE(has_app_extension("/x/Foo.apps"));
}

TEST(Paths, TemporaryFolderPrefersTmpdirThenRuntimeDir) {
  const char* saved_tmp = std::getenv("TMPDIR");
  const char* saved_run = std::getenv("XDG_RUNTIME_DIR");
  // Copied before the first setenv, which may invalidate the pointers from getenv; later the
  // pointers serve only as "was set" flags.
  const std::string tmp = saved_tmp ? saved_tmp : "", run = saved_run ? saved_run : "";
  setenv("TMPDIR", "/t1", 1);
  setenv("XDG_RUNTIME_DIR", "/t2", 1);
  EXPECT_EQ(temporary_folder(), "/t1");
  unsetenv("TMPDIR");
  EXPECT_EQ(temporary_folder(), "/t2");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(temporary_folder(), "/tmp");
  if (saved_tmp) setenv("TMPDIR", tmp.c_str(), 1);
  if (saved_run) setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

}  // namespace
}  // namespace quorvel_mac_sys
