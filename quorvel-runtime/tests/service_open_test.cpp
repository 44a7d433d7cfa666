// Opening the library service: an interrupted recovery first, then the preflight and the store's own checks.

#include <sqlite3.h>

#include <fstream>

#include <gtest/gtest.h>

#include "quorvel_runtime/recovery_finish.hpp"
#include "quorvel_runtime/service.hpp"
#include "quorvel_runtime/texts.hpp"
#include "quorvel_store/sqlite.hpp"
#include "support/library_fixture.hpp"

namespace quorvel_runtime {
namespace {

TEST(ServiceOpen, ANewFolderGetsANewLibraryAndKeepsItsCommandsAcrossOpens) {
  testing::TempDir dir;
  std::optional<Service> service = *Service::open(dir.path() / "nested");
  ASSERT_TRUE(service->wait(service->save_async(testing::new_command("b"))));
  ASSERT_TRUE(service->wait(service->save_async(testing::new_command("a"))));
  auto saved = service->commands();
  testing::close_service(service);
  EXPECT_TRUE(testing::backups_named(dir.path() / "nested", "schema-v").empty());

  auto reopened = Service::open(dir.path() / "nested");
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->commands(), saved);
  std::optional<Service> again = std::move(*reopened);
  testing::close_service(again);
}

TEST(ServiceOpen, AnUnfinishedRecoveryJournalStopsTheOpenBeforeTheLibraryIsTouched) {
  testing::TempDir dir;
  for (bool as_folder : {false, true}) {
    std::filesystem::path journal = dir.path() / "recovery-operation.json";
    std::filesystem::remove_all(journal);
    if (as_folder) {
      std::filesystem::create_directory(journal);
    } else {
      std::ofstream(journal) << R"({"stage":"prepared"})";
    }
    auto opened = Service::open(dir.path());
    ASSERT_FALSE(opened);
    if (as_folder) {
      EXPECT_EQ(opened.error(), "恢复阶段记录不是普通文件，拒绝自动恢复或清理");
    } else {
      EXPECT_TRUE(opened.error().starts_with("恢复阶段记录损坏，保留现场：")) << opened.error();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "quorvel.db"));
    EXPECT_TRUE(std::filesystem::exists(journal));
  }
}

TEST(ServiceOpen, WithoutAJournalRecoveryHasNothingToDo) {
  testing::TempDir dir;
  auto settled = recovery::finish_interrupted_recovery(dir.path());
  ASSERT_TRUE(settled) << settled.error();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ServiceOpen, ALibraryFromANewerVersionIsRefused) {
  testing::TempDir dir;
  {
    auto db = quorvel_store::Connection::open((dir.path() / "quorvel.db").string(),
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t(x); PRAGMA user_version=6;"));
  }
  auto opened = Service::open(dir.path());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "数据库由更新版本创建，拒绝降级写入");
}

}  // namespace
}  // namespace quorvel_runtime
