// The read-only look before opening: damage and newer files are reported without writing anything, and a
// library with sidecars is examined on a private copy that does not outlive the look.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "quorvel_store/environment.hpp"
#include "quorvel_store/store.hpp"
#include "quorvel_store/texts.hpp"
#include "support/store_fixture.hpp"

namespace quorvel_store {
namespace {

namespace fs = std::filesystem;
using testing::make;

// Opening in binary keeps the bytes exactly as stored, so two snapshots can be compared byte for
// byte. A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names, contents and modification times of a folder's files.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot_of(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // The modification time is kept beside the contents, so a file that was rewritten with the
    // same bytes still makes two snapshots differ.
    files[entry.path().filename()] = {read_all(entry.path()), fs::last_write_time(entry.path())};
  }
  return files;
}

// Looks only at the direct entries of `dir`, by the prefix of their names. A copy placed in
// another folder has to be checked separately.
bool preflight_folder_left(const fs::path& dir) {
  for (const auto& name : testing::entries(dir)) {
    if (name.starts_with(".quorvel-preflight-")) return true;
  }
  return false;
}

// A path with no file is a success and not an error, and the look must not create the database as
// a plain SQLite open with the create flag would.
TEST(Preflight, MissingFileCreatesNothing) {
  testing::TempDir dir;
  ASSERT_TRUE(Store::preflight_existing(dir / "quorvel.db"));
  EXPECT_TRUE(testing::entries(dir.path()).empty());
}

TEST(Preflight, CleanLibraryIsExaminedInPlaceAndGainsNoSidecars) {
  testing::TempDir dir;
  {
    // The inner scope closes the store before the look. SQLite removes the -wal and -shm files
    // when the last connection closes normally, which leaves the single file asserted below.
    Store store = testing::open_store(dir / "quorvel.db");
    ASSERT_TRUE(store.save(make("a")));
  }
  ASSERT_EQ(testing::entries(dir.path()), std::vector<std::string>{"quorvel.db"});
  StoreEnv env;
  bool copied = false;
  // The hook passes each call on to the system copy, so the look behaves as usual and the flag
  // only tells whether a copy was asked for.
  env.copy_file = [&](const fs::path& from, const fs::path& to) {
    copied = true;
    return StoreEnv::system_copy_file(from, to);
  };
  auto before = snapshot_of(dir.path());
  ASSERT_TRUE(Store::preflight_existing(dir / "quorvel.db", env));
  EXPECT_FALSE(copied);
  EXPECT_EQ(snapshot_of(dir.path()), before);
}

TEST(Preflight, LibraryWithSidecarsIsExaminedOnACopyThatGoesAway) {
  testing::TempDir dir;
  // The store stays open until the end of the test. Closing it earlier would remove the -wal and
  // -shm files, and the look would then take the in-place path.
  Store store = testing::open_store(dir / "quorvel.db");
  ASSERT_TRUE(store.save(make("a")));
  ASSERT_TRUE(fs::exists(dir / "quorvel.db-wal"));
  auto before = snapshot_of(dir.path());
  StoreEnv env;
  int copies = 0;
  env.copy_file = [&](const fs::path& from, const fs::path& to) {
    ++copies;
    return StoreEnv::system_copy_file(from, to);
  };
  auto result = Store::preflight_existing(dir / "quorvel.db", env);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(copies, 3);  // the database, its -wal and its -shm
  EXPECT_FALSE(preflight_folder_left(dir.path()));
  // Equal names, bytes and times show that the live sidecars were only read, even though another
  // connection still holds the library open.
  EXPECT_EQ(snapshot_of(dir.path()), before);
}

TEST(Preflight, SidecarThatIsALinkIsRefused) {
  testing::TempDir dir;
  { testing::open_store(dir / "quorvel.db"); }
  std::ofstream(dir / "elsewhere") << "x";
  // The link leads to an existing regular file, so a check that follows links would accept it. The
  // refusal has to come from looking at the link itself.
  fs::create_symlink(dir / "elsewhere", dir / "quorvel.db-shm");
  auto result = Store::preflight_existing(dir / "quorvel.db");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), texts::fill(texts::sidecar_not_regular, (dir / "quorvel.db-shm").native()));
  EXPECT_FALSE(preflight_folder_left(dir.path()));
}

TEST(Preflight, SidecarThatVanishesOnceStartsAgain) {
  testing::TempDir dir;
  { testing::open_store(dir / "quorvel.db"); }
  std::ofstream(dir / "quorvel.db-journal");  // an empty journal is not hot
  StoreEnv env;
  int copies = 0;
  env.copy_file = [&](const fs::path& from, const fs::path& to) {
    ++copies;
    // The journal goes away during the first copy, after the look has already seen it. On later
    // calls the removal would find nothing, which is not an error for `fs::remove`.
    fs::remove(dir / "quorvel.db-journal");
    return StoreEnv::system_copy_file(from, to);
  };
  auto result = Store::preflight_existing(dir / "quorvel.db", env);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(copies, 1);  // the second attempt finds no sidecar and looks in place
  EXPECT_FALSE(preflight_folder_left(dir.path()));
}

TEST(Preflight, SidecarsThatKeepChangingEndAfterThreeAttempts) {
  testing::TempDir dir;
  { testing::open_store(dir / "quorvel.db"); }
  std::ofstream(dir / "quorvel.db-journal");
  StoreEnv env;
  int sidecar_copies = 0;
  env.copy_file = [&](const fs::path& from, const fs::path& to) {
    // Only the journal's copy fails, and the real journal stays in the folder. Each new attempt
    // therefore finds a sidecar again and runs into the same failure, so the count of journal
    // copies equals the count of attempts.
    if (from.native().ends_with("-journal")) {
      ++sidecar_copies;
      return std::make_error_code(std::errc::no_such_file_or_directory);  // gone in the middle of the copy
    }
    return StoreEnv::system_copy_file(from, to);
  };
  auto result = Store::preflight_existing(dir / "quorvel.db", env);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), texts::preflight_unstable);
  EXPECT_EQ(sidecar_copies, 3);
  EXPECT_FALSE(preflight_folder_left(dir.path()));
  // Cleaning up may remove the private copies only, never the sidecar that belongs to the library.
  EXPECT_TRUE(fs::exists(dir / "quorvel.db-journal"));
}

TEST(Preflight, CopyFailureIsReportedAndCleanedUp) {
  testing::TempDir dir;
  Store store = testing::open_store(dir / "quorvel.db");
  StoreEnv env;
  // The hook fails for every destination, so a second try in the temporary folder cannot succeed
  // either and the error has to reach the caller.
  env.copy_file = [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); };
  auto result = Store::preflight_existing(dir / "quorvel.db", env);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), texts::fill(texts::preflight_copy_db_failed,
                                        std::make_error_code(std::errc::no_space_on_device).message()));
  EXPECT_FALSE(preflight_folder_left(dir.path()));
}

TEST(Preflight, AFullDataFolderMovesTheCopyToThePrivateTemporaryFolder) {
  testing::TempDir dir;
  Store store = testing::open_store(dir / "quorvel.db");
  ASSERT_TRUE(store.save(make("a")));
  StoreEnv env;
  std::vector<fs::path> folders;
  env.copy_file = [&](const fs::path& from, const fs::path& to) {
    // The copy lies in a folder of its own, so the data folder is two levels up: for `dir/<private
    // folder>/quorvel.db` the first parent is the private folder and the second is `dir`. Copies
    // under the data folder fail as if the disk were full, and others go through.
    if (to.parent_path().parent_path() == dir.path()) return std::make_error_code(std::errc::no_space_on_device);
    folders.push_back(to.parent_path());
    // Checked while the copy is being made, because the folder is gone once the look returns. Only
    // the owner may have access, as the copy holds the user's whole library.
    EXPECT_EQ(fs::status(to.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    return StoreEnv::system_copy_file(from, to);
  };
  auto result = Store::preflight_existing(dir / "quorvel.db", env);
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(folders.empty());
  // The test's own folder also lies under the temporary folder, but a copy inside it would be one
  // level deeper, so this comparison tells the two places apart.
  EXPECT_EQ(folders.front().parent_path(), fs::temp_directory_path());
  EXPECT_FALSE(fs::exists(folders.front()));
  EXPECT_FALSE(preflight_folder_left(dir.path()));
}

TEST(EnvironmentFailure, TellsTheMachineFromTheFile) {
  // The wording of the reason decides, not the text wrapped around it: the version failure counts
  // as the machine's fault when it carries a quota error. Full disks, denied access and I/O errors
  // are true. Damage, a newer schema, a foreign file and an empty message are false.
  const std::pair<std::string, bool> cases[] = {
      {texts::fill(texts::preflight_copy_db_failed, "No space left on device"), true},
      {texts::fill(texts::preflight_dir_failed, "Permission denied"), true},
      {"磁盘空间不足，命令库没有写入。请释放磁盘空间后重试", true},
      {"database or disk is full", true},
      {"disk I/O error", true},
      {texts::fill(texts::preflight_version_failed, "Disk quota exceeded"), true},
      {"数据库校验失败：row 3 missing，保留现场，请恢复备份", false},
      {"数据库由更新版本创建，拒绝降级写入", false},
      {"file is not a database", false},
      {"", false},
  };
  for (const auto& [message, environment] : cases) EXPECT_EQ(is_environment_failure(message), environment) << message;
}

TEST(Preflight, NewerOrForeignFilesAreRefused) {
  testing::TempDir dir;
  testing::run_sql(dir / "v6.db", "CREATE TABLE x(y); PRAGMA user_version=6;");
  // The file is long enough to be read as a database page but does not start with SQLite's header,
  // so SQLite itself rejects it and its message is carried in the error.
  std::ofstream(dir / "text.db") << std::string(4096, 'n');
  auto newer = Store::preflight_existing(dir / "v6.db");
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error(), texts::newer_schema);
  auto foreign = Store::preflight_existing(dir / "text.db");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(), texts::fill(texts::preflight_version_failed, "file is not a database"));
  // Neither refusal may leave a sidecar or a private folder behind. The list is sorted, so text.db
  // comes first.
  EXPECT_EQ(testing::entries(dir.path()), (std::vector<std::string>{"text.db", "v6.db"}));
}

TEST(SidecarPresent, ReportsEachKind) {
  testing::TempDir dir;
  auto db = dir / "quorvel.db";
  EXPECT_EQ(sidecar_present(db).value(), false);
  // The file is empty, so presence alone counts and not its size.
  std::ofstream(dir / "quorvel.db-wal");
  EXPECT_EQ(sidecar_present(db).value(), true);
  fs::remove(dir / "quorvel.db-wal");
  // The -wal file was removed first, so the -journal entry alone decides. A folder under that name
  // is an error, not a plain "present".
  fs::create_directory(dir / "quorvel.db-journal");
  auto folder = sidecar_present(db);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), texts::fill(texts::sidecar_not_regular, (dir / "quorvel.db-journal").native()));
}

}  // namespace
}  // namespace quorvel_store
