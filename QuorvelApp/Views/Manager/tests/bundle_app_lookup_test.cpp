/*
 * Checks how bundles are found by identifier and named, using a temporary tree of .app folders
 * with small handwritten property lists. Reader and title callbacks that count or record their
 * calls show that repeated questions are answered without repeated work. The last test feeds text
 * straight to the plist parser and needs no files.
 */
#include "quorvel_app/manager_views/bundle_app_lookup.hpp"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "quorvel_app/manager/command_kind.hpp"

namespace quorvel_app::manager_views {
namespace {

namespace fs = std::filesystem;

class BundleAppLookupTest : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart; a tree left by an earlier process with the same id
  // is removed first.
  BundleAppLookupTest() : root(fs::temp_directory_path() / ("quorvel-bundles-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    bundle("Editor.app", "com.example.Editor");
    // Covers two things at once: a bundle one folder below the root, and an identifier whose XML
    // entity must be decoded, so the look-up asks for "com.example.T&rm".
    bundle("Utilities/Term.app", "com.example.T&amp;rm");
    // Has the shape of a bundle but no Info.plist, so reading it fails.
    fs::create_directories(root / "Broken.app" / "Contents");
  }
  ~BundleAppLookupTest() override { fs::remove_all(root); }

  // The identifier is written as it stands, so callers must escape it for XML. Another key and
  // string come before it, and a line break parts its key from its value.
  void bundle(const std::string& relative, const std::string& identifier) {
    fs::create_directories(root / relative / "Contents");
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // look-up reads it.
    std::ofstream(root / relative / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n  <key>CFBundleName</key><string>X</string>\n"
        << "  <key>CFBundleIdentifier</key>\n  <string>" << identifier << "</string>\n</dict></plist>\n";
  }

  fs::path root;
};

TEST_F(BundleAppLookupTest, ReadsIdentifiersAndFindsBundlesByThem) {
  BundleAppLookup lookup({root});
  EXPECT_EQ(lookup.bundleIdentifier((root / "Editor.app").string()), "com.example.Editor");
  EXPECT_EQ(lookup.bundleIdentifier((root / "Broken.app").string()), std::nullopt);
  EXPECT_EQ(lookup.bundleIdentifier((root / "Missing.app").string()), std::nullopt);
  EXPECT_EQ(lookup.applicationPath("com.example.T&rm"), (root / "Utilities" / "Term.app").string());
  EXPECT_EQ(lookup.applicationPath("com.example.None"), std::nullopt);
  EXPECT_EQ(lookup.applicationPath(""), std::nullopt);
  // The trailing slash and the .app ending are dropped, while another extension such as .txt
  // stays.
  EXPECT_EQ(lookup.displayName("/Applications/Safari.app/"), "Safari");
  EXPECT_EQ(lookup.displayName("/tmp/notes.txt"), "notes.txt");
}

// A bundle is called what the catalogue calls it, asked once per bundle; without a title, by its file name.
TEST_F(BundleAppLookupTest, ABundleIsCalledByItsCatalogueTitle) {
  std::vector<std::string> asked;
  BundleAppLookup lookup({root}, BundleAppLookup::readPlistFile,
                         [&](const std::string& path) -> std::optional<std::string> {
                           asked.push_back(path);
                           if (path == "/Applications/Calculator.app") return "计算器";
                           return std::nullopt;
                         });
  const std::pair<const char*, const char*> cases[] = {
      {"/Applications/Calculator.app", "计算器"},
      {"/Applications/Calculator.app/", "计算器"},
      {"/opt/Unknown.app", "Unknown"},
      {"/tmp/notes.txt", "notes.txt"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(lookup.displayName(path), name) << path;
  EXPECT_EQ(lookup.displayName("/Applications/Calculator.app"), "计算器");
  // Five calls lead to two questions: the path with the slash and the final repeat share
  // Calculator's answer, Unknown is asked although it has no title, and notes.txt is not a bundle.
  EXPECT_EQ(asked, (std::vector<std::string>{"/Applications/Calculator.app", "/opt/Unknown.app"}));
}

// The terminal chooser and the open-with name ask at every keystroke; the folders are read once per look-up.
TEST_F(BundleAppLookupTest, ReadsEachBundleOnceHoweverOftenTheFormAsks) {
  int reads = 0;
  BundleAppLookup lookup({root}, [&reads](const fs::path& plist) {
    // Counted before the read, so a failed read counts too.
    ++reads;
    return BundleAppLookup::readPlistFile(plist);
  });
  for (int keystroke = 0; keystroke < 10; ++keystroke) {
    auto options = manager::terminalOptions("com.example.T&rm", lookup);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1].second, "Term");
    // A miss in each round shows that an unknown identifier does not make the folders be read
    // again.
    EXPECT_EQ(lookup.applicationPath("com.example.None"), std::nullopt);
  }
  EXPECT_EQ(reads, 3);  // Editor, Term and Broken, whose Info.plist is missing
}

TEST(BundleIdentifierInPlist, NeedsTheStringRightAfterTheKey) {
  EXPECT_EQ(bundleIdentifierInPlist("<key>CFBundleIdentifier</key><string>a.b</string>"), "a.b");
  // The later string belongs to no key, so taking the next string found anywhere would wrongly
  // give "x".
  EXPECT_EQ(bundleIdentifierInPlist("<key>CFBundleIdentifier</key><integer>1</integer><string>x</string>"),
            std::nullopt);
  EXPECT_EQ(bundleIdentifierInPlist("<key>CFBundleIdentifier</key><string></string>"), std::nullopt);
  // Text without the key, here the header of a binary property list, gives no identifier.
  EXPECT_EQ(bundleIdentifierInPlist("bplist00"), std::nullopt);
}

}  // namespace
}  // namespace quorvel_app::manager_views
