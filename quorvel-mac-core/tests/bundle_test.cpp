/*
 * Builds bundles in throwaway folders, puts padded, damaged, binary, timed or FIFO files into
 * them, and checks what the bundle readers make of each. The cases start with the whole bundle
 * through read_bundle, then take its parts: bundle_executable, plist_flag, parse_strings and
 * localized_names. The last test swaps files for FIFOs and runs the readers on a second thread
 * through returns_promptly, so a reader that blocks shows up as a failure. Each test that touches
 * the disk makes its own TempTree, so no state passes from one test to the next.
 */
#include "quorvel_mac_core/bundle.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "catalog_fake_bundles.hpp"

namespace quorvel_mac_core::bundle {
namespace {

namespace fs = std::filesystem;
using testing::BundleShape;
using testing::make_bundle;
using testing::PlistDict;
using testing::PlistValue;
using testing::TempTree;
using testing::write_strings;

// Starts with the little-endian byte order mark and then writes the low byte of each unit first,
// so u'k' (0x006B) becomes 6B 00. Surrogate pairs go out as their two units, unchanged.
std::string utf16le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The identifier loses its outer spaces, and a display name of spaces counts as absent, so the
// folder name without its extension takes its place. The missing CFBundleName gives an empty name
// and gets no such fallback.
TEST(ReadBundle, XmlInfoPlistWithBlankDisplayNameFallsBackToTheStem) {
  TempTree tree;
  const auto path =
      make_bundle(tree.path(), "My Tool.app", {.id = "  com.example.tool ", .display_name = "   ", .extra = {}});
  const auto info = read_bundle(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->bundle_id, "com.example.tool");
  EXPECT_EQ(info->file_stem, "My Tool");
  EXPECT_EQ(info->name, "");
  EXPECT_EQ(info->display_name, "My Tool");
  EXPECT_EQ(info->package_type, "APPL");
  EXPECT_EQ(info->path, path);
}

// Covers the binary property-list form, and two spellings of a set flag: the integer 1 and a real
// boolean.
TEST(ReadBundle, BinaryInfoPlistWithFlags) {
  TempTree tree;
  const auto path =
      make_bundle(tree.path(), "Agent.app",
                  {.id = "com.example.agent",
                   .name = "Agent",
                   .display_name = "Agent Pro",
                   .extra = {{"LSBackgroundOnly", PlistValue::integer(1)}, {"LSUIElement", PlistValue::yes_no(true)}},
                   .binary = true});
  const auto info = read_bundle(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "Agent");
  EXPECT_EQ(info->display_name, "Agent Pro");
  EXPECT_TRUE(info->background_only);
  EXPECT_TRUE(info->ui_element);
}

// Four ways to have no usable dictionary: no Info.plist, a valid list whose root is an array, text
// that does not parse, and no folder at all. Each gives nullopt.
TEST(ReadBundle, MissingOrNonDictionaryInfoPlistIsNotABundle) {
  TempTree tree;
  fs::create_directories(tree / "Empty.app/Contents");
  testing::write_bytes(tree / "Array.app/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
  testing::write_bytes(tree / "Junk.app/Contents/Info.plist", "not a property list");
  for (const char* name : {"Empty.app", "Array.app", "Junk.app", "Missing.app"}) {
    EXPECT_EQ(read_bundle(tree / name), std::nullopt) << name;
  }
}

TEST(ReadBundle, ModificationTimeFollowsInfoPlistOnly) {
  TempTree tree;
  const auto path = make_bundle(tree.path(), "Timed.app", {.id = "com.example.timed"});
  const auto plist = path / "Contents/Info.plist";
  // The first entry is the access time and the second the modification time. They differ, so
  // reading the wrong one fails: 1,700,000,000 s times 10^9 plus 123,456,789 ns gives the number
  // expected below.
  const timespec times[2] = {{1'000, 5}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(utimensat(AT_FDCWD, plist.c_str(), times, 0), 0);
  // Written after the time was set. It changes the bundle's contents but not Info.plist, so the
  // reported time must stay as it was.
  testing::write_bytes(path / "Contents/MacOS/Timed", "binary");
  EXPECT_EQ(read_bundle(path)->mtime_ns, 1'700'000'000'123'456'789);
  // Five seconds before the epoch would be a negative count, and the reader reports 0 for it.
  const timespec before_epoch[2] = {{0, 0}, {-5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, plist.c_str(), before_epoch, 0), 0);
  EXPECT_EQ(read_bundle(path)->mtime_ns, 0);
}

// The name is taken from Info.plist alone: make_bundle writes no executable, yet "Editor" is still
// returned. A value with a slash, a bare ".." or an empty string gives nullopt, so a caller cannot
// be led out of the bundle's executable folder.
TEST(BundleExecutable, OnlyOnePlainFileNameInsideTheBundle) {
  TempTree tree;
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"Editor", "Editor"},       {"My Editor", "My Editor"}, {"../../bin/sh", std::nullopt}, {"..", std::nullopt},
      {"sub/tool", std::nullopt}, {"", std::nullopt},         {std::nullopt, std::nullopt},
  };
  int n = 0;
  for (const auto& [written, expected] : cases) {
    PlistDict extra;
    // A nullopt case leaves the key out altogether, while the "" case writes an empty string. Both
    // must give nullopt.
    if (written) extra.emplace_back("CFBundleExecutable", PlistValue::str(*written));
    const auto path = make_bundle(tree.path(), "App" + std::to_string(n++) + ".app", {.id = "x", .extra = extra});
    EXPECT_EQ(bundle_executable(path), expected) << written.value_or("(none)");
  }
  EXPECT_EQ(bundle_executable(tree.path() / "Missing.app"), std::nullopt);
}

// Strings are compared without outer spaces or letter case, so " YES " is true. Among the
// integers, 1 is true and 2 is not: being non-zero is not enough. A missing key reads as false.
TEST(PlistFlag, SpellingsOfTrue) {
  struct Case {
    PlistValue value;
    bool expected;
  } cases[] = {
      {PlistValue::integer(1), true},  {PlistValue::str(" YES "), true},   {PlistValue::yes_no(true), true},
      {PlistValue::str("True"), true}, {PlistValue::str("1"), true},       {PlistValue::integer(2), false},
      {PlistValue::str("no"), false},  {PlistValue::yes_no(false), false}, {PlistValue::integer(0), false},
  };
  for (const auto& c : cases) {
    // plist_node hands over ownership, so the dictionary is freed at the end of each round. The
    // checks between are EXPECT, not ASSERT, because an early return would skip that call.
    plist_t dict = testing::plist_node(PlistDict{{"Flag", c.value}});
    EXPECT_EQ(plist_flag(dict, "Flag"), c.expected) << c.value.text << c.value.number;
    EXPECT_FALSE(plist_flag(dict, "Other"));
    plist_free(dict);
  }
}

// Both comment styles are skipped. In the value, \n and \t become a newline and a tab, while \U
// and \r just lose their backslash, which is why the result holds "Ur" and no carriage return.
TEST(ParseStrings, Utf16WithCommentsAndEscapes) {
  const auto map =
      parse_strings(utf16le(u"/* block\n comment */\n// line comment\n"
                            u"\"CFBundleDisplayName\" = \"Say \\\"Hi\\\"\\n\\tto \\U\\r\\\\ 你好\";\n"));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("CFBundleDisplayName"), "Say \"Hi\"\n\tto Ur\\ 你好");
}

// A statement counts once its semicolon is reached, so the unfinished "b" is dropped. The first
// token is the key and the last one the value: "a" "b" "c" gives a = c. A lone token gives
// nothing, a repeated key takes the later value, and an unclosed comment or string swallows the
// rest.
TEST(ParseStrings, StatementRules) {
  struct Case {
    std::string text;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "CFBundleName = Foo;",
       {{"CFBundleName", "Foo"}}},
      {"\"a\" \"b\" \"c\";", {{"a", "c"}}},
      {"\"single\";", {}},
      {"\"a\" = \"1\"; \"b\" = \"2\"", {{"a", "1"}}},
      {"\"a\" = \"1\"; \"a\" = \"2\";", {{"a", "2"}}},
      {"\"a\" = \"1\"; /* never closed ; \"b\" = \"2\";", {{"a", "1"}}},
      {"\"a\" = \"unterminated ;", {}},
      {"key.with_dots = 名字1;", {{"key.with_dots", "名字1"}}},
      {"\"tail\" = \"x\\", {}},
      {"\"v\" = \"\xFF\";", {{"v", "\xEF\xBF\xBD"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_strings(c.text), c.expected) << c.text;
  // A UTF-16 big-endian file with an unpaired surrogate and an odd final byte.
  const std::string be = std::string("\xFE\xFF\x00\x22\x00k\x00\x22\x00=\x00\x22\xD8\x00\x00\x22\x00;", 18) + "x";
  // The length of 18 keeps the zero bytes, at which a plain C string would end. The added x makes
  // 19 bytes and leaves no trace in the result, and the lone D800 becomes one U+FFFD.
  EXPECT_EQ(parse_strings(be), (std::map<std::string, std::string>{{"k", "\xEF\xBF\xBD"}}));
}

// Names come out by language, not by the order written here: Chinese, en, English, then Base.
// Within zh-Hans the loctable comes before the .strings file, whose padded copy of the first name
// is trimmed and dropped as a duplicate. The French name is left out, and Count adds nothing.
TEST(LocalizedNames, OrderAndDeduplication) {
  TempTree tree;
  const auto path = make_bundle(tree.path(), "Notes.app", {.id = "com.example.notes"});
  testing::write_loctable(path, {{"zh-Hans", {{"CFBundleDisplayName", PlistValue::str("备忘录")}}},
                                 {"en", {{"CFBundleName", PlistValue::str("Notes")}}},
                                 {"fr", {{"CFBundleName", PlistValue::str("Remarques")}}}});
  write_strings(path, "zh-Hans", "\"CFBundleDisplayName\" = \" 备忘录 \";\n\"CFBundleName\" = \"笔记\";");
  write_strings(path, "Base", "CFBundleName = BaseNotes;");
  // A compiled .strings file goes through the property-list reader.
  write_strings(path, "English",
                testing::binary_plist(
                    PlistDict{{"CFBundleDisplayName", PlistValue::str("Notes!")}, {"Count", PlistValue::integer(3)}}));
  EXPECT_EQ(localized_names(path), (std::vector<std::string>{"备忘录", "笔记", "Notes", "Notes!", "BaseNotes"}));
  EXPECT_EQ(read_bundle(path)->localized, localized_names(path));
}

// The files sit in zh_CN.lproj and there is no zh-CN.lproj. The Chinese name must still be found
// and come before the English one.
TEST(LocalizedNames, UnderscoreChineseFolderServesWhenHyphenatedIsMissing) {
  TempTree tree;
  const auto path = make_bundle(tree.path(), "Calc.app", {.id = "com.example.calc"});
  write_strings(path, "zh_CN", "\"CFBundleName\" = \"计算器\";");
  write_strings(path, "en", "\"CFBundleName\" = \"Calculator\";");
  EXPECT_EQ(localized_names(path), (std::vector<std::string>{"计算器", "Calculator"}));
}

// Runs `call` on its own thread and says whether it returned within a generous wait. When it has not, writers
// opened on the FIFO release a reader blocked in open(), so a failing test ends instead of hanging.
template <class Call>
bool returns_promptly(Call call, const fs::path& fifo) {
  // The worker uses these locals by reference, so the function must join it before returning.
  // `call` must return normally: an exception leaving the thread would end the process.
  std::promise<void> done;
  auto finished = done.get_future();
  std::thread worker([&] {
    call();
    done.set_value();
  });
  // The answer is fixed here, before any writer opens the FIFO, so a call freed by the loop below
  // still counts as late.
  const bool prompt = finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // One release may not be enough, since `call` can open the FIFO again and block a second time.
  // The loop goes on until the whole call is done.
  while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    // With O_NONBLOCK this open fails at once when nobody is reading, so this thread cannot block
    // as well. Closing again gives the reader an end of file.
    if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  }
  worker.join();
  return prompt;
}

// A FIFO in place of Info.plist means there is no bundle. In place of a name file it costs just
// the names from that file, and the rest are still read.
TEST(ReadBundle, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
  struct Case {
    std::string fifo;  // inside the bundle
    bool readable;
    std::vector<std::string> localized;
  };
  const Case cases[] = {
      {"Contents/Info.plist", false, {}},
      {"Contents/Resources/InfoPlist.loctable", true, {"名字", "Name"}},
      {"Contents/Resources/zh-Hans.lproj/InfoPlist.strings", true, {"Name"}},
  };
  for (const auto& c : cases) {
    TempTree tree;
    const auto path = make_bundle(tree.path(), "A.app", {.id = "com.example.a"});
    write_strings(path, "zh-Hans", "\"CFBundleName\" = \"名字\";");
    write_strings(path, "en", "\"CFBundleName\" = \"Name\";");
    const fs::path fifo = path / c.fifo;
    // mkfifo fails if the path exists, so the regular file goes first. In the loctable case there
    // is nothing to remove, which fs::remove accepts.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    std::optional<BundleInfo> info;
    // Starts non-empty, so the check for emptiness at the end proves that read_strings_file
    // returned an empty map.
    std::map<std::string, std::string> entries{{"x", "y"}};
    EXPECT_TRUE(returns_promptly(
        [&] {
          info = read_bundle(path);
          entries = read_strings_file(fifo);
        },
        fifo))
        << c.fifo;
    EXPECT_EQ(info.has_value(), c.readable) << c.fifo;
    if (info) {
      EXPECT_EQ(info->localized, c.localized) << c.fifo;
    }
    EXPECT_TRUE(entries.empty()) << c.fifo;
  }
}

}  // namespace
}  // namespace quorvel_mac_core::bundle
