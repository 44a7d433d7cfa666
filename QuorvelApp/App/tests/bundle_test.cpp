// The bundle tree the program runs from, its Info.plist, the running-location rule and the option values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "option_names.hpp"
#include "quorvel_app/app/bundle_layout.hpp"
#include "quorvel_app/app/bundle_location.hpp"

namespace quorvel_app::app {
namespace {

namespace fs = std::filesystem;

TEST(BundleLayout, FindsTheBundleAroundContentsMacOS) {
  const fs::path root = fs::temp_directory_path() / ("quorvel-bundle-" + std::to_string(::getpid()));
  fs::create_directories(root / "Quorvel.app/Contents/MacOS");
  auto bare = BundleLayout::fromExecutable((root / "Quorvel.app/Contents/MacOS/Quorvel").string());
  EXPECT_EQ(bare.bundlePath, (root / "Quorvel.app").string());
  EXPECT_EQ(bare.resourcesDir, "");  // no Resources folder yet
  EXPECT_EQ(bare.infoPlist, (root / "Quorvel.app/Contents/Info.plist").string());

  fs::create_directories(root / "Quorvel.app/Contents/Resources");
  EXPECT_EQ(BundleLayout::fromExecutable((root / "Quorvel.app/Contents/MacOS/Quorvel").string()).resourcesDir,
            (root / "Quorvel.app/Contents/Resources").string());
  EXPECT_EQ(BundleLayout::fromExecutable("/usr/bin/quorvel").bundlePath, std::nullopt);
  fs::remove_all(root);
}

TEST(BundleLayout, ReadsTextValuesOfTheInfoPlist) {
  const fs::path plist = fs::temp_directory_path() / ("quorvel-info-" + std::to_string(::getpid()) + ".plist");
  std::ofstream(plist) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>QVMode</key><string>prod</string><key>Flag</key><true/></dict></plist>)";
  EXPECT_EQ(readPlistText(plist.string(), "QVMode"), std::optional<std::string>("prod"));
  EXPECT_EQ(readPlistText(plist.string(), "Flag"), std::nullopt);
  EXPECT_EQ(readPlistText(plist.string(), "Missing"), std::nullopt);
  EXPECT_EQ(readPlistText("/nonexistent/Info.plist", "QVMode"), std::nullopt);
  std::ofstream(plist) << "not a plist";
  EXPECT_EQ(readPlistText(plist.string(), "QVMode"), std::nullopt);
  fs::remove(plist);
}

TEST(BundleLocation, Rules) {
  EXPECT_EQ(detectBundleLocation("/private/var/folders/x/AppTranslocation/y/Quorvel.app"),
            BundleLocation::translocated);
  EXPECT_EQ(detectBundleLocation("/Volumes/Quorvel/Quorvel.app"), BundleLocation::diskImage);
  EXPECT_EQ(detectBundleLocation("/Applications/Quorvel.app"), BundleLocation::fine);
  EXPECT_EQ(detectBundleLocation("/x/Volumes/Quorvel.app"), BundleLocation::fine);
  EXPECT_EQ(locationName(BundleLocation::diskImage), "diskImage");
  EXPECT_EQ(locationPathToCheck(true, std::nullopt, "/Volumes/Q.app"), std::nullopt);
  EXPECT_EQ(locationPathToCheck(false, "/Volumes/D.app", "/opt/Q.app"), std::optional<std::string>("/opt/Q.app"));
}

TEST(OptionNames, ValueOptionsComeFromTheParser) {
  for (const char* name : {"--data-dir", "--perf-log", "--debug-drop", "--sync-server", "--debug-appearance"}) {
    EXPECT_TRUE(optionTakesValue(name)) << name;
  }
  for (const char* name : {"--no-open", "--test-hotkey", "--show-on-start", "quorvel-dev://show", "--data-dir=x"}) {
    EXPECT_FALSE(optionTakesValue(name)) << name;
  }
}

}  // namespace
}  // namespace quorvel_app::app
