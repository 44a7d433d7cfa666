// Which backups the recovery window offers, in which order and how, and the restore into an empty slot.

#include "quorvel_runtime/recovery_backups.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/recovery_fixture.hpp"

namespace quorvel_runtime::recovery {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;
using Clock = std::chrono::system_clock;

// Goes through sys_days, which counts from the epoch in UTC, so the result does not depend on the
// time zone of the machine running the test.
Clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

// Sets access and modification time to whole seconds, and changes a link itself instead of its
// target. A fatal assertion here leaves only this helper; the calling test carries on.
void set_modified(const fs::path& path, std::time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> names_of(const std::vector<BackupFile>& files) {
  std::vector<std::string> names;
  for (const BackupFile& file : files) names.push_back(file.path.filename().string());
  return names;
}

// A candidate needs a fitting name and must be a regular file. The "mac-" copy has perfectly good
// content and is still left out, as are the text file, the link and the directory ending in ".db".
TEST(RecoveryBackups, OnlyLibraryCopiesAreOfferedNewestFirst) {
  testing::RecoveryFolder folder;
  const fs::path dir = folder.backups();
  fs::copy_file(folder.good_backup(), dir / "commands-1.db");
  fs::copy_file(folder.good_backup(), dir / "before-review-2.db");
  fs::copy_file(folder.good_backup(), dir / "mac-20240101-000000.db");
  write_bytes(dir / "notes.txt", "text");
  fs::create_symlink(folder.good_backup(), dir / "link.db");
  fs::create_directory(dir / "folder.db");
  set_modified(dir / "good.db", 1000);
  set_modified(dir / "commands-1.db", 3000);
  // Same time as good.db, which exercises the tie: the expected order puts the later name first,
  // so good.db comes before before-review-2.db.
  set_modified(dir / "before-review-2.db", 1000);

  EXPECT_EQ(names_of(backup_files(dir)), (std::vector<std::string>{"commands-1.db", "good.db", "before-review-2.db"}));
  // A missing backup folder counts as having no backups; it is not an error.
  EXPECT_TRUE(backup_files(folder.root() / "missing").empty());
}

// Seconds are cut off, not rounded. A time before 1970 is shown as the epoch itself; without that
// limit, minus five seconds would read 1969-12-31 23:59.
TEST(RecoveryBackups, ModificationTimesAreShownInUtcToTheMinute) {
  EXPECT_EQ(modified_text(utc(2024, 3, 5, 7, 8, 9)), "2024-03-05 07:08");
  EXPECT_EQ(modified_text(Clock::time_point(std::chrono::seconds(-5))), "1970-01-01 00:00");
}

// The limit of twenty applies to backups that pass their check, so a damaged file does not use up
// a place.
TEST(RecoveryBackups, PreviewListsTheTwentyNewestGoodCandidates) {
  testing::RecoveryFolder folder;
  const fs::path dir = folder.backups();
  set_modified(folder.good_backup(), 100);
  // Creates commands-10 to commands-34 with times 1000 to 1024, so a higher number means a newer
  // file. good.db, at 100, is the oldest.
  for (int i = 0; i < 25; ++i) {
    const fs::path path = dir / ("commands-" + std::to_string(10 + i) + ".db");
    fs::copy_file(folder.good_backup(), path);
    set_modified(path, 1000 + i);
  }
  write_bytes(dir / "commands-34.db", "damaged");  // the newest one
  // Writing the file changed its modification time, so the time is set again to keep the damaged
  // file the newest.
  set_modified(dir / "commands-34.db", 1024);

  const nlohmann::json reply = preview_reply(dir, [] { return true; });
  EXPECT_EQ(reply["needed"], true);
  const auto& candidates = reply["candidates"];
  // With number 34 rejected, the twenty newest good files run from 33 down to 14. The older ones,
  // including good.db, fall off the end.
  ASSERT_EQ(candidates.size(), 20u);
  EXPECT_EQ(candidates[0]["path"], (dir / "commands-33.db").string());
  EXPECT_EQ(candidates[19]["path"], (dir / "commands-14.db").string());
  EXPECT_EQ(candidates[0]["commands"], 3);
  EXPECT_EQ(candidates[0]["size"], read_bytes(folder.good_backup()).size());
  // commands-33 was given 1000 + 23 = 1023 seconds, which is 17 minutes and 3 seconds after the
  // epoch.
  EXPECT_EQ(candidates[0]["modified"], "1970-01-01 00:17");
  // Pins the key order of the serialized reply, which has "commands" in front.
  EXPECT_EQ(candidates[0].dump().substr(0, 12), "{\"commands\":");
  EXPECT_FALSE(folder.private_copies_left());

  // Whether a recovery is needed comes from the callback alone, and it is reported even when there
  // is nothing to offer.
  EXPECT_EQ(preview_reply(folder.root() / "missing", [] { return false; }).dump(),
            "{\"candidates\":[],\"needed\":false}");
}

// The chosen path is checked against the offered list again, so a path that was never offered
// cannot be restored even when its content is good.
TEST(RecoveryBackups, OnlyAnOfferedBackupThatPassesItsCheckMayBeChosen) {
  testing::RecoveryFolder folder;
  const fs::path dir = folder.backups();
  fs::create_symlink(folder.good_backup(), dir / "link.db");
  fs::copy_file(folder.good_backup(), folder.data() / "outside.db");
  fs::copy_file(folder.good_backup(), dir / "mac-1.db");
  // Four ways not to be on the list: outside the folder, a link, an unsuitable name, and no file
  // at all. They share one message and count as a wrong argument.
  for (const fs::path& path : {folder.data() / "outside.db", dir / "link.db", dir / "mac-1.db", dir / "gone.db"}) {
    auto refused = check_chosen_backup(dir, path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().kind, ApplyError::Kind::invalid_argument);
    EXPECT_EQ(refused.error().message, "只能从数据文件夹中的备份恢复");
  }
  fs::copy_file(folder.good_backup(), dir / "wal.db");
  // The name is acceptable here, but the database has a write-ahead log with content beside it.
  // That is a fault of the backup and not of the choice, so the error kind is database.
  write_bytes(dir / "wal.db-wal", std::string(4096, 'w'));
  auto unchecked = check_chosen_backup(dir, dir / "wal.db");
  ASSERT_FALSE(unchecked);
  EXPECT_EQ(unchecked.error().kind, ApplyError::Kind::database);
  EXPECT_TRUE(unchecked.error().message.starts_with("恢复候选存在未独立化的 WAL 文件")) << unchecked.error().message;

  auto chosen = check_chosen_backup(dir, folder.good_backup());
  ASSERT_TRUE(chosen) << chosen.error().message;
  EXPECT_EQ(chosen->count, 3u);
}

TEST(RecoveryBackups, TheRestoreRunsOnlyIntoAnEmptySlotAndReopensIt) {
  testing::RecoveryFolder folder;
  const RecoveryCandidate candidate = *check_chosen_backup(folder.backups(), folder.good_backup());
  bool open = true;
  std::vector<std::string> log;
  Result<void> reopen_result;
  // The slot is a set of callbacks: is a library open, open it again, and write a log line. They
  // capture the local variables by reference, so the test can change the state between calls.
  const LibrarySlot slot{[&] { return open; },
                         [&]() -> Result<void> {
                           if (reopen_result) open = true;
                           return reopen_result;
                         },
                         [&](std::string_view line) { log.emplace_back(line); },
                         {}};

  // An open library blocks the restore before any file is touched, which the comparison of the
  // live bytes below confirms.
  auto refused = restore_into_empty_slot(folder.data(), candidate, slot);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ApplyError::Kind::invalid_argument);
  EXPECT_EQ(refused.error().message, "命令库可以正常使用，不需要恢复");
  EXPECT_EQ(read_bytes(folder.live()), folder.original_live());

  open = false;
  // The reopen now fails. Its message must reach the caller as a database error, and no success
  // line may be logged, because the slot is still empty.
  reopen_result = std::unexpected(std::string("数据库操作失败"));
  auto not_reopened = restore_into_empty_slot(folder.data(), candidate, slot);
  ASSERT_FALSE(not_reopened);
  EXPECT_EQ(not_reopened.error().kind, ApplyError::Kind::database);
  EXPECT_EQ(not_reopened.error().message, "数据库操作失败");
  EXPECT_FALSE(open);
  EXPECT_TRUE(log.empty());

  reopen_result = {};
  // The same candidate is used again after the failed reopen, so a user can retry without choosing
  // the backup a second time.
  auto restored = restore_into_empty_slot(folder.data(), candidate, slot);
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_TRUE(open);
  EXPECT_EQ(log, std::vector<std::string>{"recovered 3 commands"});
  EXPECT_EQ(apply_reply(*restored).dump(),
            "{\"preserved\":\"" + restored->incident_dir.string() + "\",\"restored\":3}");
}

// Replacing is refused only when both signs agree: the failure text points to lack of space or an
// I/O error, and the live file itself passes its check. A damaged file is replaced whatever the
// text says, and a failed integrity check allows the restore even if the file now looks intact.
TEST(RecoveryBackups, AnIntactLibraryThatFailedToOpenForLackOfSpaceIsNotReplaced) {
  struct Case {
    const char* open_failure;
    bool intact_live;
    bool restored;
  };
  const Case cases[] = {
      {"复制主数据库用于预检失败：No space left on device", true, false},
      {"磁盘空间不足，命令库没有写入。请释放磁盘空间后重试", true, false},
      {"disk I/O error", true, false},
      {"复制主数据库用于预检失败：No space left on device", false, true},
      {"数据库校验失败：*** in database main ***，保留现场，请恢复备份", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open_failure);
    testing::RecoveryFolder folder;
    // The fixture starts with a damaged live library, so the intact cases swap in a real one with
    // a single command.
    if (c.intact_live) {
      std::filesystem::remove(folder.live());
      testing::make_library(folder.live(), 1);
    }
    const std::string before = read_bytes(folder.live());
    // Checked before the slot is used, so a refusal below comes from the state of the live library
    // and not from the backup.
    const RecoveryCandidate candidate = *check_chosen_backup(folder.backups(), folder.good_backup());
    bool open = false;
    const LibrarySlot slot{[&] { return open; },
                           [&]() -> Result<void> {
                             open = true;
                             return {};
                           },
                           {},
                           c.open_failure};
    auto outcome = restore_into_empty_slot(folder.data(), candidate, slot);
    EXPECT_EQ(outcome.has_value(), c.restored);
    if (c.restored) continue;
    EXPECT_EQ(outcome.error().kind, ApplyError::Kind::database);
    EXPECT_EQ(outcome.error().message,
              "命令库文件完好，只是现在无法打开（磁盘空间不足或读写出错）。请释放磁盘空间后重新启动 Quorvel");
    // A refusal must leave the live file byte for byte as it was and must not call the reopen
    // callback, which would have set open.
    EXPECT_EQ(read_bytes(folder.live()), before);
    EXPECT_FALSE(open);
  }
}

}  // namespace
}  // namespace quorvel_runtime::recovery
