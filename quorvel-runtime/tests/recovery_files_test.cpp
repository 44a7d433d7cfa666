/*
 * Runs the file helpers of a recovery against real files in a fresh temporary folder, which the
 * fixture creates before each of its tests and deletes afterwards with whatever the test left
 * there. Several tests first open a candidate and then pass its descriptor on, because identity
 * checks and copies must follow the opened file and not its name. The others pin what is refused,
 * what is reported as absent, and that a failed copy leaves no destination. The cleanup test
 * touches no disk and checks how two results merge into one.
 */
#include "quorvel_runtime/recovery_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "quorvel_core/fill.hpp"
#include "recovery_texts.hpp"

namespace quorvel_runtime::recovery {
namespace {

namespace fs = std::filesystem;

class RecoveryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/quorvel-recovery-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(RecoveryFiles, IdentityFollowsTheInodeNotTheContent) {
  const fs::path live = write("quorvel.db", "data");
  fs::create_hard_link(live, dir_ / "link.db");
  write("copy.db", "data");
  auto fd = open_candidate(live);
  ASSERT_TRUE(fd.has_value());
  // The hard link is a second name for the same inode and matches; the copy has equal bytes but
  // its own inode. A missing path is the plain answer false, not an error.
  EXPECT_EQ(file_identity(fd->get(), dir_ / "link.db"), true);
  EXPECT_EQ(file_identity(fd->get(), dir_ / "copy.db"), false);
  EXPECT_EQ(file_identity(fd->get(), dir_ / "missing.db"), false);
}

TEST_F(RecoveryFiles, PinnedDescriptorStillReadsTheCheckedFile) {
  const fs::path path = write("candidate.db", "checked");
  auto fd = open_candidate(path);
  ASSERT_TRUE(fd.has_value());
  write("other.db", "swapped");
  // The rename gives the name to another inode while the open descriptor keeps the old one. A copy
  // that reopened the path would stage "swapped" instead of the bytes that were checked.
  fs::rename(dir_ / "other.db", path);
  ASSERT_TRUE(copy_bounded_from(fd->get(), dir_ / "staging.db", 100).has_value());
  EXPECT_EQ(read(dir_ / "staging.db"), "checked");
}

TEST_F(RecoveryFiles, RegularFileChecksRefuseLinksAndFolders) {
  const fs::path file = write("f", "abc");
  fs::create_symlink(file, dir_ / "link");
  fs::create_directory(dir_ / "folder");
  // The result has two layers: an error for something that is not a regular file, and inside a
  // success an optional size. "abc" gives 3, and a missing file gives a success holding nothing.
  EXPECT_EQ(candidate_file_kind(file, "WAL").value(), std::optional<std::uint64_t>(3));
  EXPECT_EQ(candidate_file_kind(dir_ / "none", "WAL").value(), std::optional<std::uint64_t>());
  EXPECT_EQ(candidate_file_kind(dir_ / "link", "WAL").error(), "恢复候选的 WAL 不是普通文件，不能安全审核");
  EXPECT_EQ(journal_present(dir_ / "folder").error(), texts::journal_not_regular);
  EXPECT_EQ(journal_present(file), true);
  EXPECT_EQ(preserved_file_present(dir_ / "none"), false);
  // A link must be an error here; answering false would make it look the same as an absent file.
  EXPECT_FALSE(preserved_file_present(dir_ / "link").has_value());
}

TEST_F(RecoveryFiles, WriteNewFileNeverReplaces) {
  const fs::path existing = write("journal", "old");
  EXPECT_FALSE(write_new_file(existing, "new").has_value());
  EXPECT_EQ(read(existing), "old");
  ASSERT_TRUE(write_new_file(dir_ / "fresh", "new").has_value());
  EXPECT_EQ(read(dir_ / "fresh"), "new");
}

TEST_F(RecoveryFiles, CopyBoundedAtTheLimit) {
  const fs::path source = write("src", std::string(100, 'x'));
  EXPECT_TRUE(copy_bounded(source, dir_ / "exact", 100).has_value());
  // The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99.
  auto over = copy_bounded(source, dir_ / "over", 99);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), quorvel_core::fill(texts::candidate_too_large, "99"));
  EXPECT_FALSE(fs::exists(dir_ / "over"));
}

TEST_F(RecoveryFiles, CopyOfAGrownFileLeavesNothing) {
  const fs::path source = write("src", std::string(200, 'x'));
  auto fd = open_candidate(source);
  ASSERT_TRUE(fd.has_value());
  // The descriptor variant reports an excess as growth, with a different text from the path
  // variant. 200 bytes against a limit of 150 stand in for a file that grew after its size was
  // checked.
  auto grown = copy_bounded_from(fd->get(), dir_ / "dest", 150);
  ASSERT_FALSE(grown.has_value());
  EXPECT_EQ(grown.error(), quorvel_core::fill(texts::candidate_grew, "150"));
  EXPECT_FALSE(fs::exists(dir_ / "dest"));
}

TEST_F(RecoveryFiles, RemoveMissingFileSucceeds) { EXPECT_TRUE(remove_file_if_present(dir_ / "none").has_value()); }

TEST_F(RecoveryFiles, StampsDifferWithinTheProcess) {
  std::set<std::string> stamps;
  for (int i = 0; i < 1000; ++i) stamps.insert(recovery_stamp());
  EXPECT_EQ(stamps.size(), 1000u);
}

TEST(RecoveryCleanup, MergesTheCheckAndTheDeletion) {
  const fs::path folder("/tmp/x");
  const Result<void> ok;
  const Result<void> failed = std::unexpected(std::string("busy"));
  // A value survives a successful deletion, a failed deletion turns it into an error, and two
  // failures are joined with the check's own error first, so neither cause is lost.
  EXPECT_EQ(combine_cleanup<int>(7, ok, folder), 7);
  EXPECT_EQ(combine_cleanup<int>(7, failed, folder).error(), "清理恢复只读副本失败；私有副本可能残留于 /tmp/x：busy");
  EXPECT_EQ(combine_cleanup<int>(std::unexpected(std::string("坏")), failed, folder).error(),
            "坏；清理恢复只读副本也失败，私有副本可能残留于 /tmp/x：busy");
}

}  // namespace
}  // namespace quorvel_runtime::recovery
