// Property lists nested past what libplist's recursion survives are refused before it parses them, wherever
// the engine reads one: bundles, their localised names, the system's hot keys and Alfred's preferences.

#include "quorvel_mac_core/plist_read.hpp"

#include <gtest/gtest.h>

#include "catalog_fake_bundles.hpp"
#include "hostile_plists.hpp"
#include "quorvel_mac_core/alfred.hpp"
#include "quorvel_mac_core/bundle.hpp"
#include "quorvel_mac_core/hotkey.hpp"

namespace quorvel_mac_core::plist {
namespace {

namespace fs = std::filesystem;
using testing::deep_binary;
using testing::deep_xml;

// 300 dictionaries with the same key and value: libplist writes each of the two once and refers to them.
std::string shared_leaves() {
  plist_t root = plist_new_array();
  for (int i = 0; i < 300; ++i) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "same", plist_new_string("value"));
    plist_array_append_item(root, dict);
  }
  return testing::binary_plist(root);
}

TEST(PlistRead, NestingAndSharingAreBoundedBeforeLibplistParses) {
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
  };
  for (const auto& c : cases) {
    const Plist root = parse(c.bytes);
    EXPECT_EQ(root != nullptr, c.parsed) << c.label;
  }
}

TEST(PlistRead, XmlDepthCountsNestedElementsOnly) {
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
  for (const auto& c : cases) EXPECT_EQ(xml_depth_within(c.text, c.limit), c.within) << c.text;
}

// A binary list of the objects given (marker and references, one byte each) with object 0 on top.
std::string binary(const std::vector<std::string>& objects, std::uint64_t count_field = 0) {
  std::string out = "bplist00";
  std::string offsets;
  for (const auto& o : objects) {
    offsets.push_back(static_cast<char>(out.size()));
    out += o;
  }
  const auto table = static_cast<char>(out.size());
  out += offsets;
  out += std::string(6, '\0') + "\x01\x01";
  const std::uint64_t count = count_field != 0 ? count_field : objects.size();
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((count >> shift) & 0xFF));
  out += std::string(8, '\0') + std::string(7, '\0') + table;
  return out;
}

TEST(PlistRead, BinaryShapesThatCannotBeWalkedAreRefused) {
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
  for (const auto& c : cases) EXPECT_EQ(binary_shape_within(c.bytes, c.limit), c.within) << c.label;
}

TEST(PlistReaders, DeeplyNestedFilesReadAsNothing) {
  for (const bool as_binary : {false, true}) {
    const std::string deep = as_binary ? deep_binary(1'000'000) : deep_xml(200'000);
    const char* label = as_binary ? "binary" : "xml";
    testing::TempTree tree;

    const fs::path app = testing::make_bundle(tree.path(), "Deep.app", {.id = "com.example.deep"});
    testing::write_bytes(app / "Contents/Info.plist", deep);
    EXPECT_FALSE(bundle::read_bundle(app).has_value()) << label;
    EXPECT_FALSE(bundle::bundle_executable(app).has_value()) << label;

    const fs::path named = testing::make_bundle(tree.path(), "Named.app", {.id = "com.example.named"});
    testing::write_bytes(named / "Contents/Resources/InfoPlist.loctable", deep);
    testing::write_strings(named, "zh-Hans", deep);
    testing::write_strings(named, "en", "\"CFBundleName\" = \"Named\";");
    const auto info = bundle::read_bundle(named);
    ASSERT_TRUE(info.has_value()) << label;
    EXPECT_EQ(info->localized, std::vector<std::string>{"Named"}) << label;

    const fs::path home = tree.path() / "home";
    testing::write_bytes(home / "Library/Preferences/com.apple.symbolichotkeys.plist", deep);
    EXPECT_TRUE(hotkey::spotlight_hotkeys(home).empty()) << label;

    const fs::path alfred = tree.path() / "alfred";
    testing::write_bytes(alfred / "Alfred.alfredpreferences/preferences/local/m/hotkey/prefs.plist", deep);
    EXPECT_FALSE(alfred::read_hotkey(alfred).has_value()) << label;
  }
}

}  // namespace
}  // namespace quorvel_mac_core::plist
