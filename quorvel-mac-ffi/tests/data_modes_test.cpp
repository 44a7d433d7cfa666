// The data folder holds the whole library: what the engine creates there is readable by its owner only.

#include <sys/stat.h>

#include <map>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class DataModesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    old_umask_ = ::umask(022);  // the usual umask, under which files are created 0644 unless asked otherwise
  }
  void TearDown() override {
    EngineTest::TearDown();
    ::umask(old_umask_);
  }

  // Everything the engine made in the data folder after a save, a settings change and an export.
  void use_every_kind_of_file() {
    open();
    Json cmd = {{"id", 0},        {"alias", "docs"}, {"title", "Docs"}, {"target", "/tmp"},
                {"kind", "open"}, {"enabled", true}, {"revision", 0},   {"command_type", "path"}};
    ok("commands.save", {{"command", cmd}});
    Json settings = ok("settings.get");
    settings["max_results"] = 12;
    ok("settings.set", {{"settings", settings}});
    ok("data.export");
    ok("data.backup_mac");
  }

  // Path inside the data folder -> permission bits, for everything below it.
  std::map<std::string, unsigned> modes_below(const fs::path& root) const {
    std::map<std::string, unsigned> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      struct stat st {};
      if (::lstat(entry.path().c_str(), &st) == 0) {
        out[fs::relative(entry.path(), root).string()] = st.st_mode & 07777;
      }
    }
    return out;
  }

  mode_t old_umask_ = 0;
};

TEST_F(DataModesTest, ANewDataFolderAndEverythingInItAreTheOwnersAlone) {
  use_every_kind_of_file();
  close();
  struct stat st {};
  ASSERT_EQ(::stat(data_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  const auto modes = modes_below(data_dir);
  for (const char* expected :
       {"quorvel.db", "mac.db", "settings.json", "backups", "exports", "logs", "logs/quorvel.log"}) {
    EXPECT_TRUE(modes.contains(expected)) << expected;
  }
  bool rolling_copy = false, mac_copy = false, exported = false;
  for (const auto& [path, mode] : modes) {
    const bool folder = fs::is_directory(data_dir / path);
    EXPECT_EQ(mode, folder ? 0700u : 0600u) << path;
    rolling_copy = rolling_copy || path.starts_with("backups/commands-");
    mac_copy = mac_copy || path.starts_with("backups/mac-");
    exported = exported || (path.starts_with("exports/") && path.ends_with("/commands.json"));
  }
  EXPECT_TRUE(rolling_copy);
  EXPECT_TRUE(mac_copy);
  EXPECT_TRUE(exported);
}

// The parents the engine makes on the way to a new data folder are its owner's alone as well.
TEST_F(DataModesTest, TheFoldersMadeOnTheWayToANewDataFolderAreTheOwnersAlone) {
  const fs::path parent = data_dir;
  data_dir = parent / "Library" / "Application Support" / "Quorvel-Dev";
  open();
  close();
  for (const fs::path& folder : {parent / "Library", parent / "Library" / "Application Support", data_dir}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(DataModesTest, AnExistingDataFolderKeepsTheModeTheUserGaveIt) {
  fs::create_directories(data_dir / "backups");
  fs::permissions(data_dir, fs::perms(0750));
  fs::permissions(data_dir / "backups", fs::perms(0755));
  use_every_kind_of_file();
  close();
  const auto modes = modes_below(data_dir);
  EXPECT_EQ(modes.at("backups"), 0755u);
  EXPECT_EQ(modes.at("quorvel.db"), 0600u);
  EXPECT_EQ(modes.at("logs"), 0700u);
  struct stat st {};
  ASSERT_EQ(::stat(data_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

}  // namespace
}  // namespace quorvel_test
