/*
 * Checks the built-in document, the fallback from a resource file, and the lookups and colour
 * rules built on them. The file tests write altered copies of the built-in document to a temporary
 * folder and load them through Tokens::load, counting the warnings. They build their own Tokens
 * and do not touch Tokens::shared, whose load happens once per process and would tie the tests to
 * each other.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_design/tokens.hpp"

namespace quorvel_design {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and an empty list of warnings. The process id and the test name
// are both part of the folder name, so tests running at the same time in separate processes do not
// overwrite each other's tokens.json.
class TokenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel-tokens-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const nlohmann::json& document) {
    const fs::path path = dir_ / "tokens.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned. Writing again replaces the earlier document.
    std::ofstream(path) << document.dump();
    return path;
  }

  // The warning callback captures the fixture, which is fine because load calls it before
  // returning and does not keep it.
  Tokens loadFrom(std::optional<fs::path> path) {
    return Tokens::load(
        {.resourceFile = std::move(path), .warn = [this](std::string_view line) { warnings_.emplace_back(line); }});
  }

  static nlohmann::json builtInDocument() { return nlohmann::json::parse(builtInJSON()); }

  fs::path dir_;
  std::vector<std::string> warnings_;
};

TEST(BuiltInTokens, CarryTheShippedValues) {
  const Tokens& tokens = Tokens::builtIn();
  EXPECT_EQ(tokens.file().light.size(), 29u);
  EXPECT_EQ(tokens.file().dark.size(), 29u);
  // With the sizes fixed at 29 above, finding every enumerator's key also proves that neither
  // table has a stray one.
  for (ColorName name : allColorNames()) {
    EXPECT_TRUE(tokens.file().light.contains(rawValue(name))) << rawValue(name);
    EXPECT_TRUE(tokens.file().dark.contains(rawValue(name))) << rawValue(name);
  }
  EXPECT_EQ(tokens.file().light.at("bg"), "#f6f7f9");
  EXPECT_EQ(tokens.file().dark.at("rowSelected"), "#7aa7ff33");
  EXPECT_EQ(tokens.space("s1"), 4);
  EXPECT_EQ(tokens.space("s6"), 24);
  EXPECT_EQ(tokens.radius("xl"), 14);
  EXPECT_EQ(tokens.size("controlH"), 28);
  EXPECT_EQ(tokens.fontSize("display"), 24);
  EXPECT_EQ(tokens.fontSize("micro"), 11);
  EXPECT_DOUBLE_EQ(tokens.motion("fast"), 0.12);
  EXPECT_DOUBLE_EQ(tokens.motion("slow"), 0.32);
  EXPECT_EQ(tokens.launcher().width, 680);
  EXPECT_EQ(tokens.launcher().rowHeight, 48);
  EXPECT_DOUBLE_EQ(tokens.launcher().topFraction, 0.25);
  EXPECT_EQ(tokens.launcher().maxResultsChoices, (std::vector<int>{5, 8, 12, 20, 30, 50}));
}

TEST(BuiltInTokens, EqualTheBundleResource) {
  std::ifstream in(fs::path(QUORVEL_SOURCE_DIR) / "resources" / "tokens.json");
  ASSERT_TRUE(in);
  // Both sides are compared as parsed JSON, so indentation and key order may differ but no value
  // may.
  EXPECT_EQ(nlohmann::json::parse(in), nlohmann::json::parse(builtInJSON()));
}

TEST(BuiltInTokens, LauncherStyleIsFixed) {
  const LauncherStyle& style = Tokens::launcherStyle();
  EXPECT_EQ(style.searchFontSize, 26);
  EXPECT_EQ(style.titleFontSize, 16);
  EXPECT_EQ(style.titleFontWeight, FontWeight::medium);
  EXPECT_DOUBLE_EQ(style.subtitleFontSize, 12.5);
  EXPECT_EQ(style.subtitleColor, ColorName::text2);
  EXPECT_EQ(style.resultRowHeight, 54);
  EXPECT_EQ(style.iconSize, 36);
}

TEST_F(TokenFiles, MissingResourceFallsBackWithOneWarning) {
  const Tokens tokens = loadFrom(std::nullopt);
  EXPECT_EQ(warnings_, (std::vector<std::string>{"tokens.json unavailable, using built-in tokens"}));
  EXPECT_EQ(tokens.space("s4"), 16);

  warnings_.clear();
  // This time a path is given but no file exists there, which must end in the same single warning
  // as having no path.
  loadFrom(dir_ / "absent.json");
  EXPECT_EQ(warnings_.size(), 1u);
}

// Each document breaks one rule: a missing section, a missing launcher field, text where a number
// belongs, or a fractional choice. None of them may be used in part.
TEST_F(TokenFiles, ADocumentLackingARequiredPartIsRejectedWhole) {
  auto withoutMotion = builtInDocument();
  withoutMotion.erase("motion");
  auto withoutPadding = builtInDocument();
  withoutPadding["launcher"].erase("padding");
  auto wrongType = builtInDocument();
  wrongType["space"]["s1"] = "4";
  auto fractionalChoice = builtInDocument();
  fractionalChoice["launcher"]["maxResultsChoices"] = {5, 8.5};
  // Takes the document by value, so the change is made to a copy. Setting s3 to 40 marks the file:
  // if any of it were used, the lookup would show 40 and not the built-in 12.
  auto changedSpace = [](nlohmann::json document) {
    document["space"]["s3"] = 40;
    return document;
  };
  for (const auto& document : {withoutMotion, withoutPadding, wrongType, fractionalChoice}) {
    // The list is shared by all rounds of the loop, so it is emptied before each load to count one
    // warning per document.
    warnings_.clear();
    const Tokens tokens = loadFrom(write(changedSpace(document)));
    EXPECT_EQ(warnings_.size(), 1u) << document.dump();
    EXPECT_EQ(tokens.space("s3"), 12) << "built-in values, not the file's";
  }
}

TEST_F(TokenFiles, InvalidJsonFallsBack) {
  const fs::path path = dir_ / "tokens.json";
  // The text breaks off after the colon, so it fails in the parser, before any section is looked
  // for.
  std::ofstream(path) << "{\"color\": ";
  const Tokens tokens = loadFrom(path);
  EXPECT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(tokens.size("rowH"), 48);
}

// Removed entries must not be filled from the built-in copy: s6 reads as 0, not 24, and the light
// accentBg as black, not "#e8efff". The dark table was left alone, so its accentBg still comes
// from the file. The unknown "extra" key causes no warning.
TEST_F(TokenFiles, ADecodedFileIsUsedWholeAndMissingEntriesTakeTheDefaults) {
  auto document = builtInDocument();
  document["color"]["light"].erase("accentBg");
  document["space"].erase("s6");
  document["font"]["size"].erase("body");
  document["space"]["s2"] = 10;
  document["extra"] = "ignored";
  const Tokens tokens = loadFrom(write(document));
  EXPECT_TRUE(warnings_.empty());
  EXPECT_EQ(tokens.space("s2"), 10);
  EXPECT_EQ(tokens.space("s6"), 0);
  EXPECT_EQ(tokens.fontSize("body"), 13);
  EXPECT_EQ(tokens.color(ColorName::accentBg, Appearance::light), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(tokens.color(ColorName::accentBg, Appearance::dark), (Rgba{0x22 / 255.0, 0x32 / 255.0, 0x5a / 255.0, 1}));
}

TEST(TokenLookups, MissingKeysReadAsDefaults) {
  const Tokens& tokens = Tokens::builtIn();
  EXPECT_EQ(tokens.space("s7"), 0);
  EXPECT_EQ(tokens.radius("xxl"), 0);
  EXPECT_EQ(tokens.size("none"), 0);
  EXPECT_EQ(tokens.motion("glacial"), 0);
  EXPECT_EQ(tokens.fontSize("headline"), 13);
}

TEST(TokenColors, FollowTheAppearance) {
  const Tokens& tokens = Tokens::builtIn();
  EXPECT_EQ(tokens.color(ColorName::surface, Appearance::light), (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(tokens.color(ColorName::surface, Appearance::dark), (Rgba{0x1e / 255.0, 0x21 / 255.0, 0x28 / 255.0, 1}));
  // The light overlay ends in 66, which is 102, and the dark one in a0, which is 160.
  EXPECT_DOUBLE_EQ(tokens.color(ColorName::overlay, Appearance::light).alpha, 102 / 255.0);
  EXPECT_DOUBLE_EQ(tokens.color(ColorName::overlay, Appearance::dark).alpha, 160 / 255.0);
}

TEST(TokenColors, OnlyAccentAndRowSelectedFollowTheSystemAccent) {
  const Tokens& tokens = Tokens::builtIn();
  const Rgba chosen{0.5, 0.25, 0.75, 1};
  EXPECT_EQ(tokens.color(ColorName::accent, Appearance::light, chosen), chosen);
  EXPECT_EQ(tokens.color(ColorName::accent, Appearance::dark, chosen), chosen);
  const Rgba lightRow = tokens.color(ColorName::rowSelected, Appearance::light, chosen);
  // The alpha is set to 1 before comparing, because only the three colour components come from the
  // chosen accent.
  EXPECT_EQ((Rgba{lightRow.red, lightRow.green, lightRow.blue, 1}), chosen);
  // The alpha still comes from each table: 0x24 is 36/255, about 0.1412, in light, and 0x33 is
  // 51/255, exactly 0.2, in dark.
  EXPECT_NEAR(lightRow.alpha, 0.1412, 1e-4);
  EXPECT_NEAR(tokens.color(ColorName::rowSelected, Appearance::dark, chosen).alpha, 0.2, 1e-9);
  // These names look related to the accent but must give the same colour with and without a system
  // accent.
  for (ColorName name : {ColorName::accentSolid, ColorName::accentHover, ColorName::accentBg, ColorName::focusRing}) {
    EXPECT_EQ(tokens.color(name, Appearance::light, chosen), tokens.color(name, Appearance::light)) << rawValue(name);
  }
  EXPECT_EQ(tokens.color(ColorName::accentSolid, Appearance::light, chosen), (Rgba{0x2f / 255.0, 0x6b / 255.0, 1, 1}));
  EXPECT_EQ(tokens.color(ColorName::accentSolid, Appearance::dark, chosen), (Rgba{0x3d / 255.0, 0x74 / 255.0, 1, 1}));
}

TEST(ColorNames, AreTheTwentyNineRawValuesInOrder) {
  const auto& names = allColorNames();
  ASSERT_EQ(names.size(), 29u);
  EXPECT_EQ(rawValue(names.front()), "bg");
  // Counting from bg at 0, accent is at index 12. Checking the first, a middle and the last name
  // catches a shift in the order.
  EXPECT_EQ(rawValue(names[12]), "accent");
  EXPECT_EQ(rawValue(names.back()), "rowSelected");
  EXPECT_EQ(colorNameFromRaw("dangerHover"), ColorName::dangerHover);
  EXPECT_EQ(colorNameFromRaw("Accent"), std::nullopt);
}

}  // namespace
}  // namespace quorvel_design
