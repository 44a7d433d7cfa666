// The journaled restore of a damaged library: the finished state, the refusals before anything is written, and
// the failures after the journal exists.

#include "quorvel_runtime/recovery_restore.hpp"

#include <gtest/gtest.h>

#include "quorvel_core/strict_json.hpp"
#include "quorvel_runtime/service.hpp"
#include "support/library_fixture.hpp"
#include "support/recovery_fixture.hpp"

namespace quorvel_runtime::recovery {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// On failure it returns an empty candidate, so the error is reported here and the caller does not
// read a value that is absent.
RecoveryCandidate checked(const fs::path& path) {
  auto candidate = preview_recovery(path);
  EXPECT_TRUE(candidate) << candidate.error();
  return candidate.value_or(RecoveryCandidate{});
}

// Opens the folder as the real service does, which proves more than equal bytes. The count is read
// before the service is moved into the optional that close_service takes.
std::size_t commands_after_open(const fs::path& data) {
  auto opened = Service::open(data);
  EXPECT_TRUE(opened) << opened.error();
  if (!opened) return 0;
  const std::size_t count = opened->commands().size();
  std::optional<Service> service = std::move(*opened);
  testing::close_service(service);
  return count;
}

// A hook that spoils the new library right after it took the live name, so its verification fails.
RecoveryHooks spoiling(const fs::path& live) {
  // The first member, the log hook, stays empty. The path is captured by value because the hook is
  // called after this function has returned.
  return {{}, [live](std::string_view step) {
            if (step == "restore:staging-enabled") write_bytes(live, std::string(4096, 'z'));
          }};
}

TEST(Restore, ReplacesTheDamagedLibraryAndKeepsItsFilesInTheIncidentFolder) {
  testing::RecoveryFolder folder;
  const RecoveryCandidate candidate = checked(folder.good_backup());
  // The candidate carries the result of the earlier check, so the restore can compare the file
  // with what was approved.
  auto restored = recover_database(folder.data(), candidate);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored->restored, 3u);
  EXPECT_EQ(restored->database, folder.live());
  EXPECT_EQ(folder.incidents(), std::vector<fs::path>{restored->incident_dir});
  EXPECT_EQ(folder.data_names(), std::vector<std::string>{"quorvel.db"});
  EXPECT_EQ(read_bytes(folder.live()), read_bytes(folder.good_backup()));
  EXPECT_EQ(read_bytes(restored->incident_dir / "quorvel.db"), folder.original_live());
  EXPECT_EQ(read_bytes(restored->incident_dir / "quorvel.db-wal"), folder.original_wal());
  // Checking a candidate works on a private copy, and none may remain once the restore is done.
  EXPECT_FALSE(folder.private_copies_left());

  const std::string text = read_bytes(restored->incident_dir / "manifest.json");
  // Compares raw text because parsing would hide the layout and the order of the keys.
  EXPECT_TRUE(text.starts_with("{\n  \"candidate\": {\n    \"count\": 3,\n    \"path\": ")) << text;
  auto manifest = quorvel_core::parse_json_strict(text);
  ASSERT_TRUE(manifest);
  EXPECT_EQ((*manifest)["format"], "quorvel-recovery-incident");
  EXPECT_EQ((*manifest)["version"], 1);
  EXPECT_EQ((*manifest)["candidate"]["sha256"], candidate.sha256);
  ASSERT_EQ((*manifest)["preserved"].size(), 2u);
  EXPECT_EQ((*manifest)["preserved"][1]["name"], "quorvel.db-wal");
  EXPECT_EQ((*manifest)["preserved"][1]["size_bytes"], folder.original_wal().size());
  // The hash is computed again from the preserved file, so the manifest is shown to describe the
  // bytes that were really kept.
  EXPECT_EQ((*manifest)["preserved"][0]["sha256"], *sha256_file(restored->incident_dir / "quorvel.db"));

  EXPECT_EQ(commands_after_open(folder.data()), 3u);
}

TEST(Restore, RefusalsBeforeTheFirstWriteChangeNothing) {
  testing::RecoveryFolder folder;
  const RecoveryCandidate candidate = checked(folder.good_backup());

  testing::make_library(folder.backups() / "replacement.db", 4);
  // The path stays the same but now leads to a file with 4 commands instead of the 3 that were
  // checked. The restore must notice this before its first write.
  fs::rename(folder.backups() / "replacement.db", folder.good_backup());
  EXPECT_EQ(recover_database(folder.data(), candidate).error(),
            "恢复候选自只读校验后已变化，请重新校验；未修改当前数据库");

  // The live library itself, reached through another name.
  fs::remove(folder.live());
  fs::remove(folder.data() / "quorvel.db-wal");
  testing::make_library(folder.live(), 2);
  // The hard link has a different path but the same inode, so comparing paths would miss that the
  // restore is about to displace its own source.
  fs::create_hard_link(folder.live(), folder.backups() / "same.db");
  EXPECT_EQ(recover_database(folder.data(), checked(folder.backups() / "same.db")).error(),
            "不能把当前主数据库自身作为恢复候选");

  // An older journal that cannot be settled refuses the new restore with its own message.
  const RestoreNames old = restore_names(folder.data(), "5");
  ASSERT_TRUE(write_journal(folder.data(), Journal{"unknown", old.incident_dir, old.staging, old.displaced, 1, "x"}));
  // An existing journal is settled before a new restore begins. If that were skipped, the new
  // journal would replace the record of the older incident.
  auto refused = recover_database(folder.data(), checked(folder.good_backup()));
  EXPECT_EQ(refused.error(), "未知恢复阶段 \"unknown\"，拒绝自动修改现场；证据保留在 " + old.incident_dir.string());
  EXPECT_TRUE(folder.incidents().empty());
  EXPECT_EQ(folder.data_names(), (std::vector<std::string>{"quorvel.db", "recovery-operation.json"}));
}

TEST(Restore, AFailureBeforeTheJournalLeavesNoPrivateFiles) {
  testing::RecoveryFolder folder;
  // The incident folder has a stamp in its name that the test does not know, so the hook visits
  // all entries of the recovery folder. A directory called quorvel.db then stands where the
  // preserved copy should go.
  RecoveryHooks hooks{{}, [&](std::string_view step) {
                        if (step != "restore:staging-copied") return;
                        for (const auto& entry : fs::directory_iterator(folder.data() / "recovery")) {
                          fs::create_directory(entry.path() / "quorvel.db");  // the preserved copy cannot be made
                        }
                      }};
  auto failed = recover_database(folder.data(), checked(folder.good_backup()), hooks);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("保留 quorvel.db 失败，未修改当前数据库：")) << failed.error();
  // No journal exists yet, so no later settlement could clean up. The failing call has to remove
  // its staging copy and incident folder itself.
  EXPECT_EQ(folder.data_names(), (std::vector<std::string>{"quorvel.db", "quorvel.db-wal"}));
  EXPECT_TRUE(folder.incidents().empty());
  EXPECT_EQ(read_bytes(folder.live()), folder.original_live());
}

TEST(Restore, AFailedVerificationPutsTheFormerLibraryBack) {
  testing::RecoveryFolder folder;
  auto failed = recover_database(folder.data(), checked(folder.good_backup()), spoiling(folder.live()));
  ASSERT_FALSE(failed);
  // The message nests the causes: verification failed, the former library is back, and then why
  // the candidate was unusable. The middle part tells the user that the old data is in place.
  EXPECT_TRUE(failed.error().starts_with("恢复后核验失败；原数据库已回退：恢复候选不可用：")) << failed.error();
  EXPECT_EQ(folder.data_names(), (std::vector<std::string>{"quorvel.db", "quorvel.db-wal"}));
  EXPECT_EQ(read_bytes(folder.live()), folder.original_live());
  // The log was removed before the swap, so checking the library file alone would not prove a full
  // undo.
  EXPECT_EQ(read_bytes(folder.data() / "quorvel.db-wal"), folder.original_wal());
}

TEST(Restore, AFolderWithoutLibraryIsRolledBackSoTheUserCanRetry) {
  // Starts without a library but with a leftover quorvel.db-shm, so going back means having no
  // library again, not an error about a missing one.
  testing::RecoveryFolder folder(false);
  auto failed = recover_database(folder.data(), checked(folder.good_backup()), spoiling(folder.live()));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("恢复后核验失败；原数据库已回退：")) << failed.error();
  EXPECT_EQ(folder.data_names(), std::vector<std::string>{"quorvel.db-shm"});

  // The retry works because the undo left neither a journal nor a spoiled library behind.
  auto retried = recover_database(folder.data(), checked(folder.good_backup()));
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ(folder.data_names(), std::vector<std::string>{"quorvel.db"});
  // There was no library to preserve, so the incident folder holds just the sidecar.
  EXPECT_FALSE(fs::exists(retried->incident_dir / "quorvel.db"));
  EXPECT_EQ(read_bytes(retried->incident_dir / "quorvel.db-shm"), "shm bytes");
}

TEST(Restore, AFailureAfterVerificationIsSettledAndReportedAsSuccess) {
  testing::RecoveryFolder folder;
  std::vector<std::string> log;
  // The directory gets a child because removing a single path fails on a directory that is not
  // empty, and that makes the next journal write fail.
  const fs::path blocker = folder.data() / "recovery-operation.json.partial";
  RecoveryHooks hooks{[&](std::string_view line) { log.emplace_back(line); },
                      [&](std::string_view step) {
                        // The next journal write cannot clear its ".partial" name.
                        if (step == "restore:staging-enabled") fs::create_directories(blocker / "inside");
                      }};
  auto restored = recover_database(folder.data(), checked(folder.good_backup()), hooks);
  // The new library had already passed its verification, so the late failure must not be returned
  // as a failed restore. It shows up as one log line instead.
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored->restored, 3u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("recovery: clean-up after the verified restore failed")) << log[0];
  // The blocker is the test's own and would appear in the name list. With it gone, the list shows
  // that the journal was settled even though its update had failed.
  fs::remove_all(blocker);
  EXPECT_EQ(folder.data_names(), std::vector<std::string>{"quorvel.db"});
  EXPECT_EQ(commands_after_open(folder.data()), 3u);
}

}  // namespace
}  // namespace quorvel_runtime::recovery
