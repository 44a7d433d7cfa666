// The backups folder at start: a folder that cannot take copies does not stop the engine, and what a kill left
// there half-written is swept before anything counts or restores copies.

#include <algorithm>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

// Compared for equality with the engine's warning, so the two texts must change together.
constexpr const char* kUnusable =
    "备份文件夹（backups）无法使用：修改仍会保存，但不会留下备份；请检查数据文件夹中的 backups";

// Each save with id 0 adds a new command: two calls with different aliases leave two commands in
// the library.
Json command(const std::string& alias) {
  return {{"id", 0},        {"alias", alias},  {"title", alias}, {"target", "/tmp"},
          {"kind", "open"}, {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
}

// Counts exact matches only, so unrelated start-up warnings do not disturb the expected numbers.
std::size_t warnings_saying(const Events& events, const std::string& message) {
  const auto warnings = events.of_type("warning");
  return static_cast<std::size_t>(
      std::count_if(warnings.begin(), warnings.end(), [&](const Json& w) { return w["message"] == message; }));
}

using BackupsFolderTest = EngineTest;

TEST_F(BackupsFolderTest, ALinkToNothingStillOpensAndEverySaveSaysItsCopyFailed) {
  fs::create_directories(data_dir);
  // The target is never created, which leaves a dangling link where the engine expects its folder.
  fs::create_directory_symlink(data_dir / "gone", data_dir / "backups");

  open();
  // Can be checked at once, because start-up warnings are delivered before the open returns.
  EXPECT_EQ(warnings_saying(events, kUnusable), 1u);
  const Json saved = ok("commands.save", {{"command", command("first")}});
  EXPECT_TRUE(saved["backup_warning"].is_string()) << saved.dump();
  const Json again = ok("commands.save", {{"command", command("second")}});
  EXPECT_TRUE(again["backup_warning"].is_string()) << again.dump();
  // Both commands are stored although neither copy could be made: a failed backup is a warning on
  // the save, not a failure of it.
  EXPECT_EQ(ok("engine.info")["commands"], 2);
  EXPECT_EQ(warnings_saying(events, kUnusable), 1u);  // the start said so, the saves say it each time
  EXPECT_TRUE(fs::is_symlink(data_dir / "backups"));
  // Creating the folder through the link would make this path appear, so its absence shows the
  // link was not followed.
  EXPECT_FALSE(fs::exists(data_dir / "gone"));
}

// Copies are never written through a link, so a link to a folder of the user's is told about the same way.
TEST_F(BackupsFolderTest, ALinkToAFolderIsReportedOnceAndLeftUntouched) {
  fs::create_directories(data_dir / "theirs");
  fs::create_directory_symlink(data_dir / "theirs", data_dir / "backups");

  open();
  EXPECT_EQ(warnings_saying(events, kUnusable), 1u);
  const Json saved = ok("commands.save", {{"command", command("first")}});
  EXPECT_TRUE(saved["backup_warning"].is_string()) << saved.dump();
  // The save above tried to make a copy; an empty folder proves that it did not land behind the
  // link.
  EXPECT_TRUE(fs::is_empty(data_dir / "theirs"));
}

TEST_F(BackupsFolderTest, AUsableFolderIsNotReported) {
  open();
  EXPECT_EQ(warnings_saying(events, kUnusable), 0u);
  EXPECT_TRUE(ok("commands.save", {{"command", command("first")}})["backup_warning"].is_null());
}

TEST_F(BackupsFolderTest, WhatCopiesCutOffByAKillLeftIsSweptAndTheFinishedOnesStay) {
  open();
  ok("commands.save", {{"command", command("first")}});
  ok("data.backup_mac");
  close();
  const fs::path backups = data_dir / "backups";
  std::vector<std::string> finished;
  for (const auto& entry : fs::directory_iterator(backups)) finished.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so both lists are sorted before they are compared.
  std::sort(finished.begin(), finished.end());
  // Guards the comparison at the end, which would prove little if there were no finished copies to
  // lose.
  ASSERT_GE(finished.size(), 2u);
  // Covers both kinds of copy, along with the side files SQLite keeps next to an open database
  // (-wal, -shm and -journal), since a kill can leave those behind too.
  const std::vector<std::string> torn = {"mac-20991231-235959.db.partial", "mac-20991231-235959.db.partial-wal",
                                         "mac-20991231-235959.db.partial-shm", "commands-1.db.partial",
                                         "commands-1.db.partial-journal"};
  for (const auto& name : torn) write_text(backups / name, std::string(4096, 'x'));
  // An interrupted incident copy is a folder with content, so the sweep has to remove it
  // recursively.
  const fs::path incident = data_dir / "recovery" / "incident-17984385183440819670.partial";
  fs::create_directories(incident);
  write_text(incident / "quorvel.db", "copied half");

  open();
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(backups)) after.push_back(entry.path().filename().string());
  std::sort(after.begin(), after.end());
  // Equality works both ways: the torn files are gone, no finished copy was lost, and the second
  // start added none of its own.
  EXPECT_EQ(after, finished);
  EXPECT_FALSE(fs::exists(incident));
  EXPECT_TRUE(fs::is_directory(data_dir / "recovery"));
}

}  // namespace
}  // namespace quorvel_test
