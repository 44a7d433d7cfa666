// Every text the catalogue keeps from a bundle is bounded: a name of a megabyte, wherever it comes from, is cut
// after whole characters, and a bundle whose identifier or package type is too long to be real is not read.

#include <gtest/gtest.h>

#include <string>

#include "catalog_fake_bundles.hpp"
#include "quorvel_mac_core/bundle.hpp"
#include "quorvel_mac_core/catalog.hpp"

namespace quorvel_mac_core::bundle {
namespace {

namespace fs = std::filesystem;
using testing::make_bundle;
using testing::PlistDict;
using testing::PlistValue;
using testing::TempTree;
using testing::write_bytes;
using testing::write_loctable;
using testing::write_strings;
using testing::xml_plist;

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(BundleLimits, NamesAreCutAfterWholeCharacters) {
  const std::string a255 = std::string(255, 'a');
  const struct {
    const char* label;
    std::string text;
    std::string cut;
  } cases[] = {
      {"short", "Safari", "Safari"},
      {"exactly 256", std::string(256, 'a'), std::string(256, 'a')},
      {"300 letters", std::string(300, 'a'), std::string(256, 'a')},
      {"300 ideographs", repeat("中", 300), repeat("中", 256)},
      {"an accent straddling the limit", a255 + "e\xCC\x81" + "x", a255},
      {"a joined family straddling the limit",
       std::string(254, 'a') + "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
       std::string(254, 'a')},
      {"one character of 300 scalar values", "a" + repeat("\xCC\x81", 299), "a" + repeat("\xCC\x81", 255)},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_to_chars(c.text, 256), c.cut) << c.label;
}

// A megabyte in each field a name comes from: Info.plist, the loctable, a .strings file as text and as a list.
TEST(BundleLimits, LongNamesInEveryKeptFieldAreCut) {
  TempTree tree;
  const std::string megabyte(1'000'000, 'n');
  // Each list stays within the reader's megabyte.
  const auto path =
      make_bundle(tree.path(), "Long.app",
                  {.id = "com.example.long", .name = std::string(700'000, 'n'), .display_name = repeat("显", 100'000)});
  write_loctable(path, {{"zh-Hans", PlistDict{{"CFBundleDisplayName", PlistValue::str(repeat("中", 150'000))},
                                              {"CFBundleName", PlistValue::str(std::string(500'000, 'l'))}}}});
  write_strings(path, "en", "\"CFBundleDisplayName\" = \"" + std::string(900'000, 'e') + "\";");
  write_bytes(path / "Contents/Resources/Base.lproj/InfoPlist.strings",
              xml_plist({{"CFBundleName", PlistValue::str("  " + std::string(255, 'b') + " " + megabyte)}}));

  const auto info = read_bundle(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, std::string(256, 'n'));
  EXPECT_EQ(info->display_name, repeat("显", 256));
  const std::vector<std::string> localized = {repeat("中", 256), std::string(256, 'l'), std::string(256, 'e'),
                                              std::string(255, 'b')};
  EXPECT_EQ(info->localized, localized);

  const auto entry = catalog::AppEntry::from_bundle(*info, catalog::AppSource::Scan);
  EXPECT_EQ(entry.title, repeat("中", 256));
  EXPECT_EQ(entry.names.size(), 7u);  // and the file stem
  for (const auto& name : entry.names) EXPECT_LE(name.size(), 256u * 3) << name.substr(0, 20);
}

// Sixteen names of 200 characters in the .strings files: the first five fit in 1,024 characters, and from
// the sixth, which would pass them, on nothing is added.
TEST(BundleLimits, LocalisedNamesTogetherAreBounded) {
  TempTree tree;
  const auto path = make_bundle(tree.path(), "Many.app", {.id = "com.example.many", .name = "Many"});
  std::vector<std::string> expected;
  for (const auto language : localized_languages) {
    const std::string lang(language);
    const std::string display = lang + std::string(200 - lang.size(), 'd');
    const std::string name = lang + std::string(200 - lang.size(), 'n');
    write_strings(path, lang, "\"CFBundleDisplayName\" = \"" + display + "\";\n\"CFBundleName\" = \"" + name + "\";");
    for (const auto& n : {display, name}) {
      if (expected.size() < 5) expected.push_back(n);
    }
  }
  write_strings(path, "Base", "\"CFBundleName\" = \"short\";");
  const auto info = read_bundle(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->localized, expected);
}

TEST(BundleLimits, OverlongIdentifiersAndPackageTypesAreDamaged) {
  const struct {
    const char* label;
    std::string id;
    std::string package_type;
    bool read;
  } cases[] = {
      {"identifier of 255", std::string(255, 'i'), "APPL", true},
      {"identifier of 255 ideographs", repeat("标", 255), "APPL", true},
      {"identifier of 256", std::string(256, 'i'), "APPL", false},
      {"identifier of a megabyte", std::string(1'000'000, 'i'), "APPL", false},
      {"package type of 256", "com.example.app", std::string(256, 'A'), false},
  };
  for (const auto& c : cases) {
    TempTree tree;
    const auto path = make_bundle(tree.path(), "App.app", {.id = c.id, .package_type = c.package_type});
    const auto info = read_bundle(path);
    EXPECT_EQ(info.has_value(), c.read) << c.label;
    if (info) {
      EXPECT_EQ(info->bundle_id, c.id) << c.label;
    }
  }
}

// Reading a bundle's names keeps only the two name keys of a .strings file, in either form, however many
// entries it holds.
TEST(BundleLimits, OnlyTheNameKeysOfALargeStringsFileAreKept) {
  std::string text;
  for (int i = 0; i < 50'000; ++i) text += "\"k" + std::to_string(i) + "\" = \"v\";\n";
  text += "\"CFBundleName\" = \"Named\";\n";
  const std::string_view keys[] = {"CFBundleDisplayName", "CFBundleName"};
  const std::map<std::string, std::string> named = {{"CFBundleName", "Named"}};
  EXPECT_EQ(parse_strings(text, keys), named);
  EXPECT_EQ(parse_strings(text).size(), 50'001u);

  TempTree tree;
  PlistDict entries;
  for (int i = 0; i < 1'000; ++i) entries.emplace_back("k" + std::to_string(i), PlistValue::str("v"));
  entries.emplace_back("CFBundleName", PlistValue::str("Named"));
  const fs::path file = tree.path() / "InfoPlist.strings";
  write_bytes(file, xml_plist(entries));
  EXPECT_EQ(read_strings_file(file, keys), named);
  EXPECT_EQ(read_strings_file(file).size(), 1'001u);
}

}  // namespace
}  // namespace quorvel_mac_core::bundle
