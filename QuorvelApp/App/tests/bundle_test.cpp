// The bundle tree the program runs from, its Info.plist, the running-location rule and the option values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "option_names.hpp"
#include "quorvel_app/app/bundle_layout.hpp"
#include "quorvel_app/app/bundle_location.hpp"

namespace quorvel_app::app {
namespace {

namespace fs = std::filesystem;

// "7" or "0.4.0": numbers joined by single dots.
bool isDottedNumber(const std::string& text) {
  // The empty check comes first because front() and back() need at least one character. The dot
  // checks are needed too: "1..2" or ".5" would pass the character test below.
  if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string::npos) return false;
  return text.find_first_not_of("0123456789.") == std::string::npos;
}

TEST(BundleLayout, FindsTheBundleAroundContentsMacOS) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folders.
  const fs::path root = fs::temp_directory_path() / ("quorvel-bundle-" + std::to_string(::getpid()));
  fs::create_directories(root / "Quorvel.app/Contents/MacOS");
  // Only the folders exist, not the executable, so the bundle has to be found without the program
  // file being there.
  auto bare = BundleLayout::fromExecutable((root / "Quorvel.app/Contents/MacOS/Quorvel").string());
  EXPECT_EQ(bare.bundlePath, (root / "Quorvel.app").string());
  EXPECT_EQ(bare.resourcesDir, "");  // no Resources folder yet
  EXPECT_EQ(bare.infoPlist, (root / "Quorvel.app/Contents/Info.plist").string());

  fs::create_directories(root / "Quorvel.app/Contents/Resources");
  // Same path as before, asked again: the answer follows what is on disk at the time of the call.
  EXPECT_EQ(BundleLayout::fromExecutable((root / "Quorvel.app/Contents/MacOS/Quorvel").string()).resourcesDir,
            (root / "Quorvel.app/Contents/Resources").string());
  EXPECT_EQ(BundleLayout::fromExecutable("/usr/bin/quorvel").bundlePath, std::nullopt);
  fs::remove_all(root);
}

TEST(BundleLayout, ReadsTextValuesOfTheInfoPlist) {
  const fs::path plist = fs::temp_directory_path() / ("quorvel-info-" + std::to_string(::getpid()) + ".plist");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // first read.
  std::ofstream(plist) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>QVMode</key><string>prod</string><key>Flag</key><true/></dict></plist>)";
  EXPECT_EQ(readPlistText(plist.string(), "QVMode"), std::optional<std::string>("prod"));
  // The key is present but its value is a boolean, which reads the same as a missing key.
  EXPECT_EQ(readPlistText(plist.string(), "Flag"), std::nullopt);
  EXPECT_EQ(readPlistText(plist.string(), "Missing"), std::nullopt);
  EXPECT_EQ(readPlistText("/nonexistent/Info.plist", "QVMode"), std::nullopt);
  // Opening the stream again truncates the file, so nothing of the valid plist is left to be
  // found.
  std::ofstream(plist) << "not a plist";
  EXPECT_EQ(readPlistText(plist.string(), "QVMode"), std::nullopt);
  fs::remove(plist);
}

// The About pane's build number and commit come from the bundle's Info.plist, filled in by the build.
TEST(BundleInfo, CarriesTheBuildNumberAndTheCommit) {
  const std::string plist = (fs::path(QUORVEL_BINARY_DIR) / "Quorvel.app/Contents/Info.plist").string();
  const auto build = readPlistText(plist, "CFBundleVersion");
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(build.has_value());
  EXPECT_TRUE(isDottedNumber(*build)) << *build;
  const auto commit = readPlistText(plist, "QVCommit");
  ASSERT_TRUE(commit.has_value());
  // exists() accepts a folder or a file, so a linked git worktree, where .git is a file, also
  // counts as a checkout.
  if (fs::exists(fs::path(QUORVEL_SOURCE_DIR) / ".git")) {
    EXPECT_TRUE(commit->size() == 12 && commit->find_first_not_of("0123456789abcdef") == std::string::npos) << *commit;
  } else {
    EXPECT_EQ(*commit, "-");
  }
}

// The show and hide cues are 16-bit mono PCM WAV files that are not silent.
TEST(BundleSounds, TheBundleCarriesBothCues) {
  for (const char* name : {"Tink", "Pop"}) {
    const fs::path file =
        fs::path(QUORVEL_BINARY_DIR) / "Quorvel.app/Contents/Resources/sounds" / (std::string(name) + ".wav");
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fatal, because the fixed offsets below reach into the 44-byte header and the samples start
    // right after it.
    ASSERT_GT(bytes.size(), 44u) << name;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    // Finding "data" at 36 also proves that no other chunk sits between the format and the
    // samples, which the loop's start at 44 relies on.
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(bytes[22], 1) << "mono";
    EXPECT_EQ(bytes[34], 16) << "16-bit";
    int loudest = 0;
    // Two bytes make a sample; an odd byte at the end is left out.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
      // Samples are little-endian and signed. The unsigned casts stop a low byte of 0x80 or more
      // from spreading its sign over the high byte: F0 D8 gives 0xD8F0, which is -10000, a
      // loudness of 10000 that just misses the limit below.
      const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
      loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 10'000) << name;
  }
}

TEST(BundleLocation, Rules) {
  EXPECT_EQ(detectBundleLocation("/private/var/folders/x/AppTranslocation/y/Quorvel.app"),
            BundleLocation::translocated);
  EXPECT_EQ(detectBundleLocation("/Volumes/Quorvel/Quorvel.app"), BundleLocation::diskImage);
  EXPECT_EQ(detectBundleLocation("/Applications/Quorvel.app"), BundleLocation::fine);
  // "/Volumes" counts only at the start of the path.
  EXPECT_EQ(detectBundleLocation("/x/Volumes/Quorvel.app"), BundleLocation::fine);
  EXPECT_EQ(locationName(BundleLocation::diskImage), "diskImage");
  // With true and no second path there is nothing to check, even though the third path lies on a
  // volume. With false the third path is the answer, although a second is given.
  EXPECT_EQ(locationPathToCheck(true, std::nullopt, "/Volumes/Q.app"), std::nullopt);
  EXPECT_EQ(locationPathToCheck(false, "/Volumes/D.app", "/opt/Q.app"), std::optional<std::string>("/opt/Q.app"));
}

TEST(OptionNames, ValueOptionsComeFromTheParser) {
  for (const char* name : {"--data-dir", "--perf-log", "--debug-drop", "--sync-server", "--debug-appearance"}) {
    EXPECT_TRUE(optionTakesValue(name)) << name;
  }
  // "--data-dir=x" carries its value itself, so the argument after it is not its value.
  for (const char* name : {"--no-open", "--test-hotkey", "--show-on-start", "quorvel-dev://show", "--data-dir=x"}) {
    EXPECT_FALSE(optionTakesValue(name)) << name;
  }
}

}  // namespace
}  // namespace quorvel_app::app
