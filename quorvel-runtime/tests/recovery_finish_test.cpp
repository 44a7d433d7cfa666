// Settling an interrupted restore: each recorded stage completed, undone or refused, from states built on disk.

#include "quorvel_runtime/recovery_finish.hpp"

#include <gtest/gtest.h>

#include "quorvel_runtime/recovery_check.hpp"
#include "support/recovery_fixture.hpp"

namespace quorvel_runtime::recovery {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

class Interrupted : public ::testing::Test {
 protected:
  // The incident folder as a restore leaves it: copies of the damaged live files (or none when `had_database` is
  // false) and the staging copy of the good backup.
  void prepare(bool had_database = true) {
    // Must run before any step that moves the staging file, and needs the staging name to be free:
    // copy_file throws when its target exists.
    fs::create_directories(names_.incident_dir);
    if (had_database) {
      write_bytes(names_.incident_dir / "quorvel.db", folder_.original_live());
      write_bytes(names_.incident_dir / "quorvel.db-wal", folder_.original_wal());
    }
    write_bytes(names_.incident_dir / "manifest.json", "{}");
    fs::copy_file(folder_.good_backup(), names_.staging);
  }
  // Records the count and hash of the good backup, so a settlement can recognise that backup under
  // the live name. A failed ASSERT ends just this helper, not the calling test.
  void journal(std::string_view stage) {
    auto candidate = preview_recovery(folder_.good_backup());
    ASSERT_TRUE(candidate) << candidate.error();
    ASSERT_TRUE(write_journal(folder_.data(), Journal{std::string(stage), names_.incident_dir, names_.staging,
                                                      names_.displaced, candidate->count, candidate->sha256}));
  }
  // The live files moved aside, as steps 17 and 18 of a restore do.
  void displace() {
    fs::remove(folder_.data() / "quorvel.db-wal");
    fs::rename(folder_.live(), names_.displaced);
  }
  Result<void> settle() { return finish_interrupted_recovery(folder_.data()); }
  bool journal_left() const { return fs::exists(folder_.data() / "recovery-operation.json"); }
  // The exact name list also proves that the journal, the staging copy and the displaced library
  // are gone. The recovery folder is not part of that list, so the incident folder may stay.
  void expect_former_library_back() {
    EXPECT_EQ(read_bytes(folder_.live()), folder_.original_live());
    EXPECT_EQ(read_bytes(folder_.data() / "quorvel.db-wal"), folder_.original_wal());
    EXPECT_EQ(folder_.data_names(), (std::vector<std::string>{"quorvel.db", "quorvel.db-wal"}));
  }
  std::string incident() const { return names_.incident_dir.string(); }

  testing::RecoveryFolder folder_;
  // Declared after folder_ because its initialiser reads folder_.data(), and members are
  // initialised in declaration order.
  RestoreNames names_ = restore_names(folder_.data(), "77");
};

TEST_F(Interrupted, AJournalThatIsNotAFileOrTooLargeOrDamagedIsRefused) {
  const fs::path path = folder_.data() / "recovery-operation.json";
  fs::create_directory(path);
  EXPECT_EQ(settle().error(), "恢复阶段记录不是普通文件，拒绝自动恢复或清理");
  fs::remove(path);
  // The link leads to a regular file, so a check that followed links would let it through.
  fs::create_symlink(folder_.good_backup(), path);
  EXPECT_EQ(settle().error(), "恢复阶段记录不是普通文件，拒绝自动恢复或清理");
  fs::remove(path);

  prepare();
  journal(stage::prepared);
  std::string text = read_bytes(path);
  // Padding with spaces keeps the JSON valid, so size alone decides: 65537 bytes are refused here,
  // and the same text padded to 65536 is accepted at the end of the test.
  write_bytes(path, text + std::string(65537 - text.size(), ' '));
  EXPECT_EQ(settle().error(), "恢复阶段记录体积异常，保留原始文件并拒绝自动恢复");
  // Dropping the last byte removes the closing brace, which leaves a journal of normal size that
  // cannot be parsed.
  write_bytes(path, text.substr(0, text.size() - 1));
  EXPECT_TRUE(settle().error().starts_with("恢复阶段记录损坏，保留现场：")) << settle().error();
  EXPECT_TRUE(fs::exists(names_.staging));

  write_bytes(path, text + std::string(65536 - text.size(), ' '));
  ASSERT_TRUE(settle()) << settle().error();
  EXPECT_FALSE(journal_left());
}

TEST_F(Interrupted, PreparedDropsTheRestoreAndKeepsTheLibrary) {
  prepare();
  // At this stage the live files have not been touched, so the test does not displace them;
  // settling just removes the staging copy and the journal.
  journal(stage::prepared);
  ASSERT_TRUE(settle()) << settle().error();
  expect_former_library_back();
  EXPECT_TRUE(fs::exists(names_.incident_dir / "manifest.json"));
}

TEST_F(Interrupted, SidecarsRemovedPutsTheFormerLibraryBack) {
  prepare();
  journal(stage::sidecars_removed);
  // The write-ahead log now exists only in the incident folder and the library under its displaced
  // name, so putting things back needs both sources.
  displace();
  ASSERT_TRUE(settle()) << settle().error();
  expect_former_library_back();
}

TEST_F(Interrupted, SidecarsRemovedRefusesWhatItCannotTellApart) {
  prepare();
  journal(stage::sidecars_removed);
  // Each refusal leaves the journal in place, which lets the three states of this test be built
  // one after another on the same record. First, a log that differs from its preserved copy must
  // not be overwritten.
  write_bytes(folder_.data() / "quorvel.db-wal", "another wal");
  EXPECT_EQ(settle().error(), "恢复现场中的 quorvel.db-wal 与当前文件不一致，拒绝自动覆盖");
  EXPECT_TRUE(journal_left());

  fs::remove(folder_.data() / "quorvel.db-wal");
  // Now a file exists under the live name and under the displaced name, so neither can be picked
  // as the former library.
  fs::copy_file(folder_.live(), names_.displaced);
  EXPECT_EQ(settle().error(), "恢复阶段状态存在歧义，当前库与暂存原库同时存在；现场保留在 " + incident());

  fs::remove(names_.displaced);
  // With both names gone the preserved copy in the incident folder is not put back by itself; the
  // message points to that folder instead.
  fs::remove(folder_.live());
  EXPECT_EQ(settle().error(), "恢复在替换前中断且原数据库不可定位；现场保留在 " + incident());
  EXPECT_TRUE(journal_left());
  EXPECT_TRUE(fs::exists(names_.staging));
}

TEST_F(Interrupted, LiveDisplacedOrVerifiedKeepsAMatchingNewLibrary) {
  for (std::string_view stage : {stage::live_displaced, stage::verified}) {
    prepare();
    journal(stage);
    displace();
    // Completes the swap: the live name now holds bytes with the recorded hash, so the settlement
    // goes forward and drops the displaced library instead of undoing the restore.
    fs::rename(names_.staging, folder_.live());
    ASSERT_TRUE(settle()) << settle().error();
    EXPECT_EQ(read_bytes(folder_.live()), read_bytes(folder_.good_backup()));
    EXPECT_EQ(folder_.data_names(), std::vector<std::string>{"quorvel.db"}) << stage;
    // Back to the damaged start for the next stage.
    fs::remove_all(names_.incident_dir);
    write_bytes(folder_.live(), folder_.original_live());
    write_bytes(folder_.data() / "quorvel.db-wal", folder_.original_wal());
  }
}

TEST_F(Interrupted, LiveDisplacedWithoutTheNewLibraryPutsTheFormerOneBack) {
  prepare();
  journal(stage::live_displaced);
  // The staging copy was not moved, so no library has the live name and the displaced one can
  // return without overwriting anything.
  displace();
  ASSERT_TRUE(settle()) << settle().error();
  expect_former_library_back();
}

TEST_F(Interrupted, LiveDisplacedRefusesAWorkingLibraryItDidNotWrite) {
  prepare();
  journal(stage::live_displaced);
  displace();
  // A readable library with 5 commands does not match the recorded backup. It may hold newer data,
  // so it is neither accepted as the restored one nor replaced by the former one.
  testing::make_library(folder_.live(), 5);
  EXPECT_EQ(settle().error(),
            "恢复阶段记录与当前有效数据库身份不一致；为避免覆盖现有数据，保留当前库、原库及日志，需人工核验");
  EXPECT_TRUE(fs::exists(names_.displaced));
  EXPECT_TRUE(journal_left());

  fs::remove(folder_.live());
  fs::remove(names_.displaced);
  EXPECT_EQ(settle().error(), "恢复中断且原数据库不可定位；现场保留在 " + incident());
}

TEST_F(Interrupted, AFailingTemporaryFolderChangesNothing) {
  prepare();
  journal(stage::live_displaced);
  displace();
  fs::rename(names_.staging, folder_.live());
  ::setenv("TMPDIR", (folder_.root() / "gone").c_str(), 1);
  // Checking the live library needs a private copy in the temporary folder, which cannot be made
  // now. That failure says nothing about the library, so it must not start an undo that would
  // discard a good restore.
  auto settled = settle();
  ::setenv("TMPDIR", folder_.temp().c_str(), 1);
  ASSERT_FALSE(settled);
  EXPECT_TRUE(settled.error().starts_with("恢复候选不可用：创建恢复只读副本目录失败：")) << settled.error();
  EXPECT_EQ(read_bytes(folder_.live()), read_bytes(folder_.good_backup()));
  EXPECT_EQ(read_bytes(names_.displaced), folder_.original_live());
  EXPECT_TRUE(journal_left());
  // The same state settles once the temporary folder is usable again, which shows that the failed
  // attempt was harmless to repeat.
  ASSERT_TRUE(settle()) << settle().error();
  EXPECT_EQ(folder_.data_names(), std::vector<std::string>{"quorvel.db"});
}

TEST_F(Interrupted, ARestoreIntoAFolderWithoutLibraryIsUndoneToNoLibrary) {
  fs::remove(folder_.live());
  fs::remove(folder_.data() / "quorvel.db-wal");
  write_bytes(folder_.data() / "quorvel.db-shm", "shm");
  // Leaves quorvel.db out of the incident folder. That absence is what separates "there was no
  // library" from "the library is lost": with neither a live nor a displaced file, this case is
  // undone while the earlier tests expect a refusal.
  prepare(false);
  write_bytes(names_.incident_dir / "quorvel.db-shm", "shm");
  journal(stage::sidecars_removed);
  fs::remove(folder_.data() / "quorvel.db-shm");
  ASSERT_TRUE(settle()) << settle().error();
  EXPECT_EQ(folder_.data_names(), std::vector<std::string>{"quorvel.db-shm"});

  // The first settlement removed the staging copy, otherwise this copy would throw.
  fs::copy_file(folder_.good_backup(), names_.staging);
  journal(stage::live_displaced);
  fs::remove(folder_.data() / "quorvel.db-shm");
  // Unlike a readable foreign library, a live file that cannot be read is removed by the undo,
  // which leaves the sidecar alone as before the restore.
  write_bytes(folder_.live(), "a new library that does not read");
  ASSERT_TRUE(settle()) << settle().error();
  EXPECT_EQ(folder_.data_names(), std::vector<std::string>{"quorvel.db-shm"});
}

TEST_F(Interrupted, AnInterruptedUndoIsResumed) {
  prepare();
  journal(stage::rolling_back);
  displace();
  // The former library is already back, its sidecar not yet.
  fs::rename(names_.displaced, folder_.live());
  ASSERT_TRUE(settle()) << settle().error();
  expect_former_library_back();

  fs::copy_file(folder_.good_backup(), names_.staging);
  journal(stage::rolling_back);
  // The live file no longer equals the preserved original, so the undo cannot take it for the
  // library it had put back, and refuses.
  write_bytes(folder_.live(), "changed since");
  EXPECT_EQ(settle().error(),
            "恢复阶段记录与当前有效数据库身份不一致；为避免覆盖现有数据，保留当前库、原库及日志，需人工核验");
  fs::remove(folder_.live());
  EXPECT_EQ(settle().error(), "恢复中断且原数据库不可定位；现场保留在 " + incident());
}

TEST_F(Interrupted, AHalfCopiedSidecarLeftByACrashIsMadeAgain) {
  prepare();
  journal(stage::rolling_back);
  displace();
  fs::rename(names_.displaced, folder_.live());
  const std::string wal = folder_.original_wal();
  // Half of the log under the temporary ".restoring" name imitates a crash during the copy. The
  // settlement must replace it and leave no such name behind.
  write_bytes(folder_.data() / "quorvel.db-wal.restoring", wal.substr(0, wal.size() / 2));
  ASSERT_TRUE(settle()) << settle().error();
  expect_former_library_back();
}

TEST_F(Interrupted, ASidecarEqualToItsPreservedCopyCountsAsPutBack) {
  prepare();
  journal(stage::rolling_back);
  displace();
  fs::rename(names_.displaced, folder_.live());
  // Equal bytes mean an earlier attempt got this far, so the existing file is accepted; refusing
  // it would block the undo for good.
  write_bytes(folder_.data() / "quorvel.db-wal", folder_.original_wal());
  ASSERT_TRUE(settle()) << settle().error();
  expect_former_library_back();
}

TEST_F(Interrupted, AnUnknownStageIsShownQuotedAndTouchesNothing) {
  prepare();
  // Differs from the known stage in its capital letter alone, so stages are compared exactly.
  journal("Prepared");
  EXPECT_EQ(settle().error(), "未知恢复阶段 \"Prepared\"，拒绝自动修改现场；证据保留在 " + incident());
  EXPECT_TRUE(fs::exists(names_.staging));
  EXPECT_TRUE(journal_left());
}

}  // namespace
}  // namespace quorvel_runtime::recovery
