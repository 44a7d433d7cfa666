// A full disk under the data folder: saves fail cleanly in Chinese, and the intact library is never treated as
// damaged. Runs on a small tmpfs, so it needs the right to mount one; without it the test is skipped.

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "quorvel_store/environment.hpp"
#include "support/library_fixture.hpp"

namespace quorvel_runtime {
namespace {

namespace fs = std::filesystem;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    mount_ = fs::temp_directory_path() / ("quorvel-full-disk-" + std::to_string(::getpid()));
    fs::create_directories(mount_);
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=2m") != 0) {
      fs::remove(mount_);
      GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    mounted_ = true;
    data_ = mount_ / "data";
  }
  void TearDown() override {
    if (!mounted_) return;
    ::umount2(mount_.c_str(), MNT_DETACH);
    fs::remove(mount_);
  }
  // Writes a filler file until the file system refuses more.
  void fill_disk() {
    std::ofstream out(mount_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }
  void free_disk() { fs::remove(mount_ / "filler"); }

  fs::path mount_;
  fs::path data_;
  bool mounted_ = false;
};

TEST_F(FullDisk, SavesFailInChineseAndTheIntactLibraryOpensOnceSpaceIsFree) {
  std::size_t acknowledged = 0;
  std::string refusal;
  {
    auto service = Service::open(data_);
    ASSERT_TRUE(service) << service.error();
    for (int i = 0; i < 2000 && refusal.empty(); ++i) {
      auto saved = service->wait(service->save_async(
          testing::new_command("c" + std::to_string(i), std::string(200, 'x') + std::to_string(i))));
      if (saved) {
        ++acknowledged;
      } else {
        refusal = saved.error().message;
      }
    }
    std::optional<Service> held = std::move(*service);
    testing::close_service(held);
  }
  ASSERT_GT(acknowledged, 0u);
  EXPECT_EQ(refusal, "磁盘空间不足，命令库没有写入。请释放磁盘空间后重试");

  // Not a byte left: the library still opens with every acknowledged command, and refuses a save in Chinese.
  fill_disk();
  {
    auto reopened = Service::open(data_);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(reopened->commands().size(), acknowledged);
    auto saved = reopened->wait(reopened->save_async(testing::new_command("more")));
    // The log may still have room for one more page; a refusal must be the Chinese one.
    if (!saved) {
      EXPECT_EQ(saved.error().message, "磁盘空间不足，命令库没有写入。请释放磁盘空间后重试");
    }
    std::optional<Service> held = std::move(*reopened);
    testing::close_service(held);
  }

  // Even the temporary folder full: the open fails, and says why in words that mark it as no damage.
  const char* saved_tmp = std::getenv("TMPDIR");
  const std::string kept_tmp = saved_tmp ? saved_tmp : "";
  ::setenv("TMPDIR", mount_.c_str(), 1);
  auto blocked = Service::open(data_);
  saved_tmp ? ::setenv("TMPDIR", kept_tmp.c_str(), 1) : ::unsetenv("TMPDIR");
  if (blocked) {
    std::optional<Service> opened = std::move(*blocked);
    testing::close_service(opened);
  } else {
    EXPECT_TRUE(quorvel_store::is_environment_failure(blocked.error())) << blocked.error();
  }

  free_disk();
  auto freed = Service::open(data_);
  ASSERT_TRUE(freed) << freed.error();
  EXPECT_GE(freed->commands().size(), acknowledged);
  std::optional<Service> held = std::move(*freed);
  testing::close_service(held);
}

}  // namespace
}  // namespace quorvel_runtime
