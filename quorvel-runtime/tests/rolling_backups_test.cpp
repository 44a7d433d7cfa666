// Trimming the rolling copies: the newest 20 "commands-<digits>.db" stay, nothing else is touched, and an entry
// that cannot be read is passed over.

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "backup_guard.hpp"
#include "support/library_fixture.hpp"
#include "support/recovery_fixture.hpp"
#include "writer.hpp"

namespace quorvel_runtime {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator gives no fixed order; one vector comparison then catches a
// wrongly deleted file as well as one that should have gone.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// The offset keeps four digits for the small n used here, so name order and number order agree:
// rolling(0) is commands-1000.db, rolling(22) is commands-1022.db.
std::string rolling(int n) { return "commands-" + std::to_string(1000 + n) + ".db"; }

class TrimBackups : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("quorvel-trim-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (int n = 0; n < 23; ++n) touch(folder_ / rolling(n));
    // Near misses that must survive, among them a name with a byte that is not valid UTF-8. That
    // literal is split so that the hex escape does not swallow the 1 after it.
    for (const char* other :
         {"before-batch-1.db", "commands-12a.db", "commands-.db", "commands-1.db.tmp", "schema-v4-1.db",
          "commands-\xff"
          "1.db"}) {
      touch(folder_ / other);
    }
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Call this before trimming, since it starts from what the folder holds now. Of the 23 copies,
  // 1000 to 1002 are the three beyond the newest twenty.
  std::vector<std::string> expected_after_trim() const {
    std::vector<std::string> names = names_in(folder_);
    std::erase_if(
        names, [](const std::string& name) { return name == rolling(0) || name == rolling(1) || name == rolling(2); });
    return names;
  }

  fs::path folder_;
};

TEST_F(TrimBackups, KeepsTheNewestTwentyAndTouchesNothingElse) {
  const auto expected = expected_after_trim();
  trim_backups(folder_, list_folder);
  EXPECT_EQ(names_in(folder_), expected);
}

TEST_F(TrimBackups, AnUnreadableEntryIsSkippedAndTheRestStillTrimmed) {
  const auto expected = expected_after_trim();
  trim_backups(folder_, [](const fs::path& folder) {
    auto entries = list_folder(folder);
    // Placed first, so the trim has to step over it to reach the real entries; stopping there
    // would leave all 23 copies.
    entries->insert(entries->begin(), FolderEntry{{}, false});
    return entries;
  });
  EXPECT_EQ(names_in(folder_), expected);
}

TEST_F(TrimBackups, AFolderThatCannotBeListedIsLeftAlone) {
  const auto before = names_in(folder_);
  // An empty optional reports a failed listing, which is not the same as a list without entries.
  trim_backups(folder_, [](const fs::path&) { return std::optional<std::vector<FolderEntry>>(); });
  EXPECT_EQ(names_in(folder_), before);
}

// While the library holds no command, the newest copy that still holds some outlives the newest twenty.
TEST(RollingCopies, TheNewestCopyWithCommandsStaysWhileTheLibraryHoldsNone) {
  struct Case {
    std::size_t live_commands;
    bool copy_with_commands_kept;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    testing::TempDir dir;
    const fs::path backups = dir.path() / "backups";
    // Twenty-one copies: 1000 with two commands, 1001 with one, nineteen with none. The copy made
    // below and those nineteen are the newest twenty. So 1000 goes in both cases, though it holds
    // more, and 1001 stays only while the library is empty, giving 21 files.
    testing::make_library(backups / rolling(0), 2);
    testing::make_library(backups / rolling(1), 1);
    for (int n = 2; n < 21; ++n) testing::make_library(backups / rolling(n), 0);
    auto store = quorvel_store::Store::open(dir.path() / "quorvel.db");
    ASSERT_TRUE(store) << store.error();
    for (std::size_t i = 0; i < c.live_commands; ++i) ASSERT_TRUE(store->save(testing::new_command("live")));
    Writer writer{std::move(*store), dir.path(), nullptr, [](std::string_view) {}};

    ASSERT_TRUE(backup_and_trim(writer));  // 22 copies now: two beyond the newest twenty
    EXPECT_EQ(fs::exists(backups / rolling(0)), false) << c.live_commands;
    EXPECT_EQ(fs::exists(backups / rolling(1)), c.copy_with_commands_kept) << c.live_commands;
    EXPECT_EQ(names_in(backups).size(), c.copy_with_commands_kept ? 21u : 20u) << c.live_commands;
  }
}

}  // namespace
}  // namespace quorvel_runtime
