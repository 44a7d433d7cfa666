// The read-only check of a backup candidate: every refusal, and no private copy left behind.

#include "quorvel_runtime/recovery_check.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/recovery_fixture.hpp"

namespace quorvel_runtime::recovery {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// The complete sentence, shared by two tests: as a prefix for a whole candidate check and as the
// exact error of the sidecar check.
constexpr std::string_view wal_refusal =
    "恢复候选存在未独立化的 WAL 文件；请先由原程序正确关闭或导出完整 SQLite 备份，再选择单文件备份。源文件保持不变";

// Creates a file of the given length filled with zero bytes. Extending by resize avoids building
// the content in memory, which matters for the case just above the candidate limit.
void sized(const fs::path& path, std::uint64_t size) {
  write_bytes(path, "");
  fs::resize_file(path, size);
}

// The count comes from opening a private copy, while path, size and hash must describe the
// original. The source bytes are compared before and after because opening a database directly
// could alter it or add files beside it.
TEST(RecoveryCheck, AGoodBackupIsDescribedByItsCopy) {
  testing::RecoveryFolder folder;
  const std::string before = read_bytes(folder.good_backup());
  auto candidate = preview_recovery(folder.good_backup());
  ASSERT_TRUE(candidate) << candidate.error();
  EXPECT_EQ(candidate->path, folder.good_backup());
  EXPECT_EQ(candidate->count, 3u);
  EXPECT_EQ(candidate->size_bytes, before.size());
  EXPECT_EQ(candidate->sha256, *sha256_file(folder.good_backup()));
  EXPECT_EQ(candidate->sha256.size(), 64u);
  EXPECT_EQ(read_bytes(folder.good_backup()), before);
  EXPECT_FALSE(folder.private_copies_left());
}

TEST(RecoveryCheck, RefusalsNameTheReason) {
  testing::RecoveryFolder folder;
  const fs::path dir = folder.backups();
  const fs::path good = folder.good_backup();
  // prepare builds the candidate only when its turn comes. expected_prefix is compared with the
  // start of the message, since some messages go on with details that vary.
  struct Case {
    std::string name;
    std::function<fs::path()> prepare;
    std::string expected_prefix;
  };
  const std::vector<Case> cases = {
      {"missing", [&] { return dir / "missing.db"; }, "恢复候选不是可读取的数据库文件"},
      {"link",
       [&] {
         // The link points to a good backup, so the refusal is about the kind of file and not its
         // content.
         fs::create_symlink(good, dir / "link.db");
         return dir / "link.db";
       },
       "恢复候选的 主数据库 不是普通文件，不能安全审核"},
      {"wal",
       [&] {
         fs::copy_file(good, dir / "wal.db");
         sized(dir / "wal.db-wal", 4096);
         return dir / "wal.db";
       },
       std::string(wal_refusal)},
      {"journal",
       [&] {
         fs::copy_file(good, dir / "journal.db");
         // A single byte in a rollback journal is enough for refusal, since the main file alone
         // may then not be the complete database.
         sized(dir / "journal.db-journal", 1);
         return dir / "journal.db";
       },
       "恢复候选存在未独立化的 rollback journal 文件"},
      {"shm",
       [&] {
         fs::copy_file(good, dir / "shm.db");
         // One byte over 16 MiB: 16 * 1024 * 1024 = 16777216.
         sized(dir / "shm.db-shm", 16777217);
         return dir / "shm.db";
       },
       "恢复候选的 SHM 超出安全容量，请先导出完整 SQLite 备份"},
      {"garbage",
       [&] {
         // Large enough to hold pages but without a SQLite header, so the failure comes from
         // opening the copy and not from an earlier size check.
         write_bytes(dir / "garbage.db", std::string(8192, 'x'));
         return dir / "garbage.db";
       },
       "恢复候选不可用："},
      {"too large",
       [&] {
         // One byte over the limit. The file is refused while being copied, and the leftover check
         // in the loop makes sure the unfinished copy is gone.
         sized(dir / "large.db", candidate_limit + 1);
         return dir / "large.db";
       },
       "恢复候选不可用：复制恢复候选用于只读校验失败：恢复候选文件超过 536870912 字节安全上限；请先导出更小的独立备份"},
  };
  for (const Case& c : cases) {
    auto result = preview_recovery(c.prepare());
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().starts_with(c.expected_prefix)) << c.name << ": " << result.error();
    // Checked after each case, so a refusal that leaks its private copy is reported under its own
    // name.
    EXPECT_FALSE(folder.private_copies_left()) << c.name;
  }
}

TEST(RecoveryCheck, ANewerSchemaIsRefusedWithTheReadersSentence) {
  testing::RecoveryFolder folder;
  const fs::path newer = folder.backups() / "newer.db";
  fs::copy_file(folder.good_backup(), newer);
  // user_version lives in the header at byte offset 60, big-endian.
  std::string bytes = read_bytes(newer);
  // The four bytes 0, 0, 0, 6 read as version 6, one above the highest version the message lists
  // as supported.
  bytes[60] = 0, bytes[61] = 0, bytes[62] = 0, bytes[63] = 6;
  write_bytes(newer, bytes);
  auto result = preview_recovery(newer);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "恢复候选不可用：仅支持 schema 1/2/3/4/5 的 Quorvel 备份；不修改原备份或降级读取未来版本");
}

// A write-ahead log starts with a 32-byte header, so a file of exactly that size holds no changes
// and the main file is complete. An empty journal likewise has nothing to roll back.
TEST(RecoveryCheck, AHeaderOnlyWalAndAnEmptyJournalAreSelfContained) {
  testing::RecoveryFolder folder;
  const fs::path path = folder.good_backup();
  sized(fs::path(path.native() + "-wal"), 32);
  sized(fs::path(path.native() + "-journal"), 0);
  EXPECT_TRUE(check_sidecar_limits(path));
  // One byte past the header already counts as content and brings the refusal.
  sized(fs::path(path.native() + "-wal"), 33);
  EXPECT_EQ(check_sidecar_limits(path).error(), wal_refusal);
}

TEST(RecoveryCheck, HashOfAnEmptyFileIsTheEmptyInputsDigest) {
  testing::RecoveryFolder folder;
  write_bytes(folder.root() / "empty", "");
  // The well-known SHA-256 value of empty input. A file that cannot be read must give an error
  // instead, or it would look the same as an empty one.
  EXPECT_EQ(*sha256_file(folder.root() / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_FALSE(sha256_file(folder.root() / "absent"));
}

TEST(RecoveryCheck, DurableCopyNeverReplacesAFile) {
  testing::RecoveryFolder folder;
  write_bytes(folder.root() / "a", "source");
  ASSERT_TRUE(copy_file_durable(folder.root() / "a", folder.root() / "b"));
  EXPECT_EQ(read_bytes(folder.root() / "b"), "source");
  write_bytes(folder.root() / "c", "kept");
  // An existing destination is an error, and its content stays as it was.
  EXPECT_FALSE(copy_file_durable(folder.root() / "a", folder.root() / "c"));
  EXPECT_EQ(read_bytes(folder.root() / "c"), "kept");
  // A missing source must not leave an empty destination behind, since a later copy would then be
  // refused by that file.
  EXPECT_FALSE(copy_file_durable(folder.root() / "absent", folder.root() / "d"));
  EXPECT_FALSE(fs::exists(folder.root() / "d"));
}

// The content flag separates a library that is itself damaged or missing from one that could not
// be examined. Only the first says something about the library, so the two must not be mixed up.
TEST(RecoveryCheck, LiveCheckTellsContentFromSurroundings) {
  testing::RecoveryFolder folder;
  auto damaged = inspect_live_database(folder.live());
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().content) << damaged.error().message;
  auto missing = inspect_live_database(folder.data() / "absent.db");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().content);

  ::setenv("TMPDIR", (folder.root() / "no-such-folder").c_str(), 1);
  // Even with an unusable temporary folder a missing library is reported as missing, so its
  // absence is noticed before a private copy is attempted.
  EXPECT_TRUE(inspect_live_database(folder.data() / "absent.db").error().content);
  // The file is a good one; only the folder for its private copy is absent. The failure must
  // therefore not be blamed on the content.
  auto no_temp = inspect_live_database(folder.good_backup());
  ASSERT_FALSE(no_temp);
  EXPECT_FALSE(no_temp.error().content);
  EXPECT_TRUE(no_temp.error().message.starts_with("恢复候选不可用：创建恢复只读副本目录失败："))
      << no_temp.error().message;
  ::setenv("TMPDIR", folder.temp().c_str(), 1);

  // With the temporary folder back in place, the file that just failed is accepted, which shows
  // that the earlier error came from the surroundings alone.
  auto good = inspect_live_database(folder.good_backup());
  ASSERT_TRUE(good) << good.error().message;
  EXPECT_EQ(good->count, 3u);
  EXPECT_FALSE(folder.private_copies_left());
}

}  // namespace
}  // namespace quorvel_runtime::recovery
