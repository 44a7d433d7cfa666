// Property lists nested past what libplist's recursion survives, or expanding past what a real one holds, are
// refused before it parses them, wherever the engine reads one: bundles, their localised names, the system's
// hot keys and Alfred's preferences.

#include "plist/plist_read.hpp"

#include <gtest/gtest.h>

#include "catalog_fake_bundles.hpp"
#include "engine/hotkey.hpp"
#include "hostile_plists.hpp"
#include "import/alfred.hpp"
#include "plist_tree_nodes.hpp"
#include "quorvel_mac_core/bundle.hpp"

namespace quorvel_mac_core::plist {
namespace {

namespace fs = std::filesystem;
using testing::binary_string;
using testing::binary_true;
using testing::chain_binary;
using testing::deep_binary;
using testing::deep_xml;
using testing::flat_xml;
using testing::nodes_of;

// 300 dictionaries with the same key and value: libplist writes each of the two once and refers to them.
std::string shared_leaves() {
  plist_t root = plist_new_array();
  for (int i = 0; i < 300; ++i) {
    plist_t dict = plist_new_dict();
    // The dictionary takes over the string and the array takes over the dictionary, so root owns
    // the whole tree.
    plist_dict_set_item(dict, "same", plist_new_string("value"));
    plist_array_append_item(root, dict);
  }
  return testing::binary_plist(root);
}

// The hostile shapes: each is refused before libplist builds anything, and the largest of each kind that is
// still accepted shows that the bounds leave room for real files.
TEST(PlistRead, NestingSharingAndSizeAreBoundedBeforeLibplistParses) {
  // The cases come mostly in pairs on either side of a bound. Elements are counted as they would
  // be built, not as stored: 500 references to an array of 255 make 127,500 and are refused, 300
  // make 76,500 and pass. Text is counted the same way: 40,000 references to 100 bytes make
  // 4,000,000 and pass, 50,000 make 5,000,000 and do not. Forty levels that each refer to the next
  // twice are shallow and small in the file, but double at every level.
  const struct {
    const char* label;
    std::string bytes;
    bool parsed;
  } cases[] = {
      {"xml, 200,000 levels", deep_xml(200'000), false},
      {"binary, 1,000,000 levels", deep_binary(1'000'000), false},
      {"binary, 40 levels each referring to the next twice", deep_binary(40, 2), false},
      {"xml, 250 levels", deep_xml(250), true},
      {"binary, 250 levels", deep_binary(250), true},
      {"binary, leaves shared by 300 dictionaries", shared_leaves(), true},
      {"empty", "", false},
      {"binary, one array of 200,000 references to one true", chain_binary({200'000}, binary_true), false},
      {"binary, one array of 90,000 references to one true", chain_binary({90'000}, binary_true), true},
      {"binary, 500 references to one array of 255 references", chain_binary({500, 255}, binary_true), false},
      {"binary, 300 references to one array of 255 references", chain_binary({300, 255}, binary_true), true},
      {"binary, 524,287 references to one array of 255 references", chain_binary({524'287, 255}, binary_true), false},
      {"binary, 50,000 references to one string of 100 bytes", chain_binary({50'000}, binary_string(100)), false},
      {"binary, 40,000 references to one string of 100 bytes", chain_binary({40'000}, binary_string(100)), true},
      {"xml, 120,000 <true/> in one array", flat_xml(120'000, "<true/>"), false},
      {"xml, 90,000 <true/> in one array", flat_xml(90'000, "<true/>"), true},
      {"xml, 2 MiB of <dict/>", flat_xml(300'000, "<dict/>"), false},
      {"xml, one string of 1,100,000 bytes", flat_xml(1, "<string>" + std::string(1'100'000, 'x') + "</string>"),
       false},
      {"xml, one string of 1,000,000 bytes", flat_xml(1, "<string>" + std::string(1'000'000, 'x') + "</string>"), true},
      {"2 MiB of zeros", std::string(2 << 20, '\0'), false},
  };
  for (const auto& c : cases) {
    const Plist root = parse(c.bytes);
    EXPECT_EQ(root != nullptr, c.parsed) << c.label;
  }
}

TEST(PlistRead, XmlDepthCountsNestedElementsOnly) {
  // The outer <plist> is level one and an open element inside it level two. A self-closing element
  // adds no level, which is why <true/> fits a limit of one. Tags inside comments and CDATA are
  // text and do not count. Input that ends within a tag or comment, or closes what was never
  // opened, is refused whatever the limit.
  const struct {
    std::string text;
    std::size_t limit;
    bool within;
  } cases[] = {
      {"<plist><true/></plist>", 1, true},
      {"<plist><array></array></plist>", 1, false},
      {"<plist><array></array></plist>", 2, true},
      {"<?xml version=\"1.0\"?><!DOCTYPE plist><!-- <a><a> --><plist/>", 1, true},
      {"<plist><string><![CDATA[<a><a>]]></string></plist>", 2, true},
      {"<plist a=\"/>\"><array></array></plist>", 1, false},  // '>' inside a quoted value closes nothing
      {"<plist><array>", 2, true},                            // unbalanced is libplist's to refuse
      {"<plist", 5, false},
      {"<!-- open", 5, false},
      {"</plist>", 5, false},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_shape_within(c.text, {.depth = c.limit}).has_value(), c.within) << c.text;
}

TEST(PlistRead, XmlShapeCountsElementsAndTheirText) {
  // Four elements, <plist> included, and three bytes of text.
  const std::string two = "<plist><array><true/><string>abc</string></array></plist>";
  // The CDATA content "<a>bc" is five bytes of text; its <a> is not an element.
  const std::string cdata = "<plist><string><![CDATA[<a>bc]]></string></plist>";
  const struct {
    const std::string& text;
    // Each case names one field and leaves the other bounds at their defaults, so a refusal can be
    // laid to that field.
    Budget budget;
    bool within;
  } cases[] = {
      {two, {.nodes = 4}, true},         {two, {.nodes = 3}, false},         {two, {.string_bytes = 3}, true},
      {two, {.string_bytes = 2}, false}, {cdata, {.string_bytes = 5}, true}, {cdata, {.string_bytes = 4}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xml_shape_within(c.text, c.budget).has_value(), c.within)
        << c.text << " nodes " << c.budget.nodes << " string bytes " << c.budget.string_bytes;
  }
}

// A binary list of the objects given (marker and references, one byte each) with object 0 on top.
std::string binary(const std::vector<std::string>& objects, std::uint64_t count_field = 0) {
  std::string out = "bplist00";
  std::string offsets;
  for (const auto& o : objects) {
    // An offset is stored in one byte, so the header and the objects together must stay below 256
    // bytes. It is taken before the object is appended, because it marks the object's start.
    offsets.push_back(static_cast<char>(out.size()));
    out += o;
  }
  // Read before the offsets are appended, since this is where their table begins.
  const auto table = static_cast<char>(out.size());
  out += offsets;
  // Starts the 32-byte trailer: six zero bytes, then the width of an offset and the width of a
  // reference, both one byte.
  out += std::string(6, '\0') + "\x01\x01";
  // Zero means the true number of objects; another value lets a test claim more than the file
  // holds.
  const std::uint64_t count = count_field != 0 ? count_field : objects.size();
  // The format stores numbers with the highest byte first.
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((count >> shift) & 0xFF));
  // Eight zero bytes name object 0 as the top one; the table's position follows, its single byte
  // padded to eight.
  out += std::string(8, '\0') + std::string(7, '\0') + table;
  return out;
}

TEST(PlistRead, BinaryShapesThatCannotBeWalkedAreRefused) {
  // A list's marker carries its length, and the bytes after it are the numbers of the objects it
  // holds. In the cycle, object 0 refers to 1 and 1 back to 0, so a walk would never end by
  // itself. Strings with a zero byte are given an explicit length, because a literal alone would
  // stop there.
  const struct {
    const char* label;
    std::string bytes;
    std::size_t limit;
    bool within;
  } cases[] = {
      {"two levels", binary({"\xA1\x01", "\x09"}), 2, true},
      {"two levels, limit one", binary({"\xA1\x01", "\x09"}), 1, false},
      {"a dictionary's keys and values", binary({std::string("\xD1\x01\x02", 3), "\x51k", "\xA0"}), 2, true},
      {"a cycle", binary({"\xA1\x01", std::string("\xA1\x00", 2)}), 50, false},
      {"a reference past the objects", binary({"\xA1\x05", "\x09"}), 50, false},
      {"a count past the file", binary({"\xAF\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"}), 50, false},
      {"more objects than the table holds", binary({"\xA0"}, 1'000'000), 50, false},
      {"too short", "bplist00", 50, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(binary_shape_within(c.bytes, {.depth = c.limit}).has_value(), c.within) << c.label;
}

// A shared object counts once per reference, whichever level shares it; dictionaries count their keys.
TEST(PlistRead, BinaryShapeCountsWhatLibplistWouldBuild) {
  // One outer list, two references to the inner list and two references to true in each: 1 + 2 + 4
  // = 7 nodes from three stored objects.
  const std::string shared_twice = binary({std::string("\xA2\x01\x01", 3), std::string("\xA2\x02\x02", 3), "\x09"});
  // Three references to a string of four bytes count as 12. The marker has a literal of its own
  // because a hex escape swallows any hex digits after it, and "abcd" consists of nothing else.
  const std::string ascii_thrice = binary({std::string("\xA3\x01\x01\x01", 4),
                                           "\x54"
                                           "abcd"});
  // Two UTF-16 units are counted at three bytes each, the most that one can take in UTF-8. The
  // real text needs four, so the count is an upper bound.
  const std::string utf16 = binary({"\xA1\x01", std::string("\x62\x00\x61\x4E\x2D", 5)});
  const std::string data = binary({"\xA1\x01",
                                   "\x43"
                                   "abc"});
  // The key is a node like the value, and its one letter counts as text, so a budget of 0 string
  // bytes refuses the dictionary.
  const std::string dict = binary({std::string("\xD1\x01\x02", 3), "\x51k", "\x09"});
  const struct {
    const char* label;
    const std::string& bytes;
    Budget budget;
    bool within;
  } cases[] = {
      {"7 nodes", shared_twice, {.nodes = 7}, true},
      {"7 nodes, budget 6", shared_twice, {.nodes = 6}, false},
      {"12 bytes of ASCII", ascii_thrice, {.string_bytes = 12}, true},
      {"12 bytes of ASCII, budget 11", ascii_thrice, {.string_bytes = 11}, false},
      {"two UTF-16 units, up to 6 bytes", utf16, {.string_bytes = 6}, true},
      {"two UTF-16 units, budget 5", utf16, {.string_bytes = 5}, false},
      {"3 bytes of data", data, {.string_bytes = 3}, true},
      {"3 bytes of data, budget 2", data, {.string_bytes = 2}, false},
      {"a key, its value and the dictionary", dict, {.nodes = 3, .string_bytes = 1}, true},
      {"a key, budget 0 string bytes", dict, {.string_bytes = 0}, false},
      {"a string longer than the file",
       binary({"\xA1\x01",
               "\x5F\x10\x7F"
               "ab"}),
       {},
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(binary_shape_within(c.bytes, c.budget).has_value(), c.within) << c.label;
}

// The count made before parsing is what libplist then builds, shared objects and keys included.
TEST(PlistRead, CountedNodesAreTheNodesLibplistBuilds) {
  // The shared leaves give 901 nodes: one array, and for each of the 300 dictionaries the
  // dictionary itself, its key and its value. In the first case the innermost values alone are 300
  // × 255 = 76,500.
  const struct {
    const char* label;
    std::string bytes;
    std::uint64_t nodes;
  } cases[] = {
      {"binary, 300 references to one array of 255 references", chain_binary({300, 255}, binary_true), 76'803},
      {"binary, leaves shared by 300 dictionaries", shared_leaves(), 901},
      {"xml, 1,000 <true/> in one array", flat_xml(1'000, "<true/>"), 1'003},
  };
  for (const auto& c : cases) {
    const Plist root = parse(c.bytes);
    // Stops here if parsing failed, since the tree is walked next.
    ASSERT_NE(root, nullptr) << c.label;
    EXPECT_EQ(nodes_of(root.get()), c.nodes) << c.label;
    // The same default budget serves both formats; the header decides which counter fits the
    // bytes.
    const auto counted =
        c.bytes.starts_with("bplist") ? binary_shape_within(c.bytes, {}) : xml_shape_within(c.bytes, {});
    ASSERT_TRUE(counted.has_value()) << c.label;
    // XML counts its <plist> element too, which builds no node.
    EXPECT_EQ(counted->nodes, c.bytes.starts_with("bplist") ? c.nodes : c.nodes + 1) << c.label;
  }
}

TEST(PlistReaders, HostileFilesReadAsNothing) {
  const struct {
    const char* label;
    std::string bytes;
  } shapes[] = {
      {"xml, 200,000 levels", deep_xml(200'000)},
      {"binary, 1,000,000 levels", deep_binary(1'000'000)},
      {"xml, 120,000 <true/>", flat_xml(120'000, "<true/>")},
      {"binary, 200,000 references to one true", chain_binary({200'000}, binary_true)},
      {"binary, 50,000 references to one string of 100 bytes", chain_binary({50'000}, binary_string(100))},
  };
  // Each shape gets a new tree, so no file from an earlier round can affect the result.
  for (const auto& [label, hostile] : shapes) {
    testing::TempTree tree;

    // The bundle is made well-formed first and only its Info.plist is overwritten, so a refusal
    // can come from nothing else.
    const fs::path app = testing::make_bundle(tree.path(), "Hostile.app", {.id = "com.example.hostile"});
    testing::write_bytes(app / "Contents/Info.plist", hostile);
    EXPECT_FALSE(bundle::read_bundle(app).has_value()) << label;
    EXPECT_FALSE(bundle::bundle_executable(app).has_value()) << label;

    const fs::path named = testing::make_bundle(tree.path(), "Named.app", {.id = "com.example.named"});
    // Two sources of names are hostile and the English one is sound. A name file that cannot be
    // read is passed over: the bundle still loads, with "Named" as its one localised name.
    testing::write_bytes(named / "Contents/Resources/InfoPlist.loctable", hostile);
    testing::write_strings(named, "zh-Hans", hostile);
    testing::write_strings(named, "en", "\"CFBundleName\" = \"Named\";");
    const auto info = bundle::read_bundle(named);
    ASSERT_TRUE(info.has_value()) << label;
    EXPECT_EQ(info->localized, std::vector<std::string>{"Named"}) << label;

    const fs::path home = tree.path() / "home";
    // Unreadable hot key settings count as none set, so the caller gets an empty list and no
    // failure to handle.
    testing::write_bytes(home / "Library/Preferences/com.apple.symbolichotkeys.plist", hostile);
    EXPECT_TRUE(hotkey::spotlight_hotkeys(home).empty()) << label;

    const fs::path alfred = tree.path() / "alfred";
    // Here the answer is no value at all, the same kind of answer read_bundle gives for a bundle
    // it cannot read.
    testing::write_bytes(alfred / "Alfred.alfredpreferences/preferences/local/m/hotkey/prefs.plist", hostile);
    EXPECT_FALSE(alfred::read_hotkey(alfred).has_value()) << label;
  }
}

}  // namespace
}  // namespace quorvel_mac_core::plist
