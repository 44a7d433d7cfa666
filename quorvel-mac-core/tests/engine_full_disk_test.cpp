// A full disk under the data folder at start: the engine says the disk is full rather than that a database
// failed. Runs on a small tmpfs, so it needs the right to mount one; without it the test is skipped.

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "quorvel_mac_core/engine.hpp"
#include "support/fake_parts.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::engine {
namespace {

namespace fs = std::filesystem;

class EngineFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    mount_ = tmp / "disk";
    fs::create_directories(mount_);
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  Result<std::shared_ptr<Engine>> open() {
    return Engine::open(
        testing::quiet_config(mount_ / "data", tmp / "res"), EventSink([](const EngineEvent&) {}),
        EngineParts{std::make_shared<testing::FakePlatform>(), std::make_shared<testing::FakeSearch>()});
  }
  // Writes a filler file until the file system refuses more.
  void fill_disk() {
    std::ofstream out(mount_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }

  testing::TempDir tmp;
  fs::path mount_;
  bool mounted_ = false;
};

// With every file made before the disk filled, and with only the sidecar database still to be made.
TEST_F(EngineFullDisk, AStartOnAFullDiskSaysTheDiskIsFull) {
  {
    auto first = open();
    ASSERT_TRUE(first) << first.error().message;
    (*first)->shutdown();
  }
  for (const bool keep_macdb : {true, false}) {
    if (!keep_macdb) fs::remove(mount_ / "data" / "mac.db");
    fill_disk();
    auto blocked = open();
    ASSERT_FALSE(blocked) << keep_macdb;
    EXPECT_EQ(blocked.error().code, ErrorCode::database);
    EXPECT_EQ(blocked.error().message,
              "磁盘空间不足，使用数据文件（mac.db）无法打开。请释放磁盘空间后重新打开 Quorvel");
  }
}

}  // namespace
}  // namespace quorvel_mac_core::engine
