/*
 * Checks atomic file writing against a real directory: the new content and mode arrive, no
 * temporary file stays behind, and a failed write reports its cause through errno. Each test gets
 * its own fresh directory, which is removed with all its content afterwards.
 */
#include "quorvel_core/atomic_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <cerrno>

#include <gtest/gtest.h>

namespace quorvel_core {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/quorvel-atomic-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(AtomicFile, ReplacesContentWithChosenModeAndLeavesNoTemporary) {
  fs::path target = dir_ / "settings.json";
  ASSERT_TRUE(write_file_atomically(target, "old").has_value());
  // The second write starts from an existing file, so both its content and its mode have to
  // change.
  ASSERT_TRUE(write_file_atomically(target, "new", {.temp_suffix = ".tmp", .mode = 0600}).has_value());
  EXPECT_EQ(read(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
}

TEST_F(AtomicFile, StaleTemporaryLinkIsReplacedNotFollowed) {
  fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "keep";
  // The link occupies the temporary name; writing through it would put "secret" into the victim.
  fs::create_symlink(victim, dir_ / "key.bin.tmp");
  ASSERT_TRUE(write_file_atomically(dir_ / "key.bin", "secret").has_value());
  EXPECT_EQ(read(victim), "keep");
  EXPECT_EQ(read(dir_ / "key.bin"), "secret");
}

TEST_F(AtomicFile, FailureLeavesTargetUntouched) {
  fs::path target = dir_ / "missing-folder" / "x.json";
  auto result = write_file_atomically(target, "data");
  EXPECT_FALSE(result.has_value());
  // errno is read before any further file system call can overwrite it.
  EXPECT_EQ(errno, ENOENT);  // the cause, for callers that word their own message
  EXPECT_FALSE(fs::exists(target));

  // A failure after the temporary file was made keeps its cause through the clean-up too.
  fs::create_directory(dir_ / "occupied");
  // A directory already holds the target's name, and a plain file cannot take its place.
  EXPECT_FALSE(write_file_atomically(dir_ / "occupied", "data").has_value());
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(fs::exists(dir_ / "occupied.tmp"));
}

}  // namespace
}  // namespace quorvel_core
