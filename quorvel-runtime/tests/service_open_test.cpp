// Opening the library service: an interrupted recovery is settled first, then the preflight and the store's
// own checks run.

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_runtime/service.hpp"
#include "quorvel_store/sqlite.hpp"
#include "quorvel_store/store.hpp"
#include "recovery_texts.hpp"
#include "support/library_fixture.hpp"
#include "support/recovery_fixture.hpp"

namespace quorvel_runtime {
namespace {

TEST(ServiceOpen, ANewFolderGetsANewLibraryAndKeepsItsCommandsAcrossOpens) {
  testing::TempDir dir;
  // The folder does not exist yet, so this open has to create it as well as the library.
  std::optional<Service> service = *Service::open(dir.path() / "nested");
  ASSERT_TRUE(service->wait(service->save_async(testing::new_command("b"))));
  ASSERT_TRUE(service->wait(service->save_async(testing::new_command("a"))));
  auto saved = service->commands();
  testing::close_service(service);
  // A new library has no older schema to upgrade from, so no schema-v copy may appear. Waiting for
  // the writer first keeps this listing from racing with it.
  EXPECT_TRUE(testing::backups_named(dir.path() / "nested", "schema-v").empty());

  auto reopened = Service::open(dir.path() / "nested");
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->commands(), saved);
  std::optional<Service> again = std::move(*reopened);
  testing::close_service(again);
}

TEST(ServiceOpen, ARecoveryThatRefusesStopsTheOpenBeforeTheLibraryIsTouched) {
  testing::TempDir dir;
  std::filesystem::path journal = dir.path() / "recovery-operation.json";
  std::ofstream(journal) << std::string(70000, ' ');  // a journal too large to be trusted
  auto opened = Service::open(dir.path());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), recovery::texts::journal_too_large);
  // Opening an empty folder would create quorvel.db, so its absence shows that the open stopped
  // before reaching the store. The journal stays, so the next open meets it again.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quorvel.db"));
  EXPECT_TRUE(std::filesystem::exists(journal));
}

TEST(ServiceOpen, ALibraryFromANewerVersionIsRefused) {
  testing::TempDir dir;
  {
    auto db = quorvel_store::Connection::open((dir.path() / "quorvel.db").string(),
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db);
    // user_version is the integer SQLite keeps in the file header for the application's own use.
    // It has to stay above the newest schema the store supports, or this file would no longer
    // count as newer.
    ASSERT_TRUE(db->exec("CREATE TABLE t(x); PRAGMA user_version=6;"));
  }
  auto opened = Service::open(dir.path());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "数据库由更新版本创建，拒绝降级写入");
}

TEST(ServiceOpen, AnEmptyLibraryFileIsLeftForRecoveryOnlyWhileABackupHoldsCommands) {
  struct Case {
    std::optional<std::size_t> backed_up;  // commands in backups/commands-100.db, or no backup at all
    bool opens;
  };
  // Two commands in the backup mean something can still be lost, so the open refuses; a backup
  // with no commands, or no backup at all, leaves nothing to recover and the empty file becomes a
  // new library.
  for (const Case& c : {Case{2, false}, Case{0, true}, Case{std::nullopt, true}}) {
    testing::TempDir dir;
    const auto live = dir.path() / "quorvel.db";
    // SQLite takes a file of zero bytes for a valid empty database, so it would not report this
    // one as damaged.
    testing::write_bytes(live, "");
    if (c.backed_up) testing::make_library(dir.path() / "backups" / "commands-100.db", *c.backed_up);
    auto opened = Service::open(dir.path());
    ASSERT_EQ(opened.has_value(), c.opens) << (opened ? "" : opened.error());
    if (!c.opens) {
      EXPECT_EQ(opened.error(), "命令库文件是空的，但备份中还有命令；原文件未改动，请从备份恢复");
      // Still zero bytes and no WAL beside it: the refusal came before anything was written.
      EXPECT_EQ(std::filesystem::file_size(live), 0u);
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "quorvel.db-wal"));
      continue;
    }
    std::optional<Service> service = std::move(*opened);
    EXPECT_TRUE(service->commands().empty());
    testing::close_service(service);
  }
}

TEST(ServiceOpen, ACopyCutOffBeforeTheOpenIsNotAmongTheTwentyKept) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const fs::path backups = dir.path() / "backups";
  const fs::path first = backups / "commands-1000000000000000000.db";
  testing::make_library(first, 30);
  // With the first, this makes 20 finished copies. Adding 10 keeps the suffix at two digits, 11 to
  // 29, so these names have one length and sort as text in the order of their stamps.
  for (int i = 1; i < 20; ++i)
    fs::copy_file(first, backups / ("commands-10000000000000000" + std::to_string(10 + i) + ".db"));
  // Killed while it was written: its first page only, with its journal beside it, under the name it is written as.
  const fs::path torn = backups / "commands-1000000000000000100.db.partial";
  // Its stamp ends in 100, later than the other 20, so if it were counted it would rank as the
  // newest and push out a finished copy.
  fs::copy_file(first, torn);
  fs::resize_file(torn, 4096);
  testing::write_bytes(torn.string() + "-journal", std::string(512, '\0'));
  ASSERT_FALSE(quorvel_store::Store::read_snapshot(torn, 100));

  std::optional<Service> service = *Service::open(dir.path());
  // The save adds a rolling copy, the 21st finished one, which makes the trim to 20 necessary.
  ASSERT_TRUE(service->wait(service->save_async(testing::new_command("a"))));
  testing::close_service(service);

  const auto kept = testing::backups_named(dir.path(), "commands-");
  // The helper matches only the start of a name, so a left-over .partial or -journal file would be
  // counted here and then fail to be read below.
  EXPECT_EQ(kept.size(), 20u);
  for (const auto& name : kept) {
    auto copy = quorvel_store::Store::read_snapshot(backups / name, 100);
    EXPECT_TRUE(copy) << name << ": " << copy.error();
  }
  EXPECT_FALSE(fs::exists(torn));
  EXPECT_FALSE(fs::exists(torn.string() + "-journal"));
}

// A restore killed while it filled its incident folder had touched none of the live files: the folder it left
// under its unfinished name goes at the next open, finished incident folders and other names stay.
TEST(ServiceOpen, AnIncidentFolderCutOffBeforeItWasCompleteIsSwept) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const fs::path recovery = dir.path() / "recovery";
  const fs::path cut_off = recovery / "incident-1798438518344081967000001.partial";
  fs::create_directories(cut_off);
  testing::write_bytes(cut_off / "quorvel.db", std::string(4096, 'x'));
  // Each name misses the swept form in one way: no .partial ending, no number after incident-, or
  // no incident- at all.
  const std::vector<std::string> kept = {"incident-1798438518344081967000000", "incident-x.partial", "notes.partial"};
  for (const auto& name : kept) fs::create_directories(recovery / name);
  testing::write_bytes(recovery / "incident-1798438518344081967000000" / "manifest.json", "{}");

  std::optional<Service> service = *Service::open(dir.path());
  testing::close_service(service);

  EXPECT_FALSE(fs::exists(cut_off));
  for (const auto& name : kept) EXPECT_TRUE(fs::is_directory(recovery / name)) << name;
  EXPECT_TRUE(fs::exists(recovery / "incident-1798438518344081967000000" / "manifest.json"));
}

TEST(ServiceOpen, ARecoveryFolderThatIsALinkIsLeftAlone) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const fs::path theirs = dir.path() / "theirs";
  fs::create_directories(theirs / "incident-5.partial");
  fs::create_directory_symlink(theirs, dir.path() / "recovery");

  std::optional<Service> service = *Service::open(dir.path());
  testing::close_service(service);

  // The name has the form that is swept from a real recovery folder; following the link would
  // delete a folder that lies elsewhere.
  EXPECT_TRUE(fs::is_directory(theirs / "incident-5.partial"));
}

}  // namespace
}  // namespace quorvel_runtime
