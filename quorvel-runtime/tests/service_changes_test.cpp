// Changes through the service: saves, deletes, batches and launches, the index republished after each commit,
// the safety and rolling copies, and healing when a step after a commit fails.

#include <sqlite3.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "quorvel_runtime/service.hpp"
#include "quorvel_runtime/texts.hpp"
#include "quorvel_store/sqlite.hpp"
#include "support/library_fixture.hpp"

namespace quorvel_runtime {
namespace {

using quorvel_core::Command;
using testing::backups_named;
using testing::new_command;

// Each test gets its own service on a fresh folder, with the service's log captured. Requests are
// asynchronous; the tests wait for each reply before the next step, so revisions and copy counts
// are predictable.
class ServiceChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceOptions options;
    // The sink has to be in the options before the open, because the service takes its log from
    // them.
    options.log = log.sink();
    auto opened = Service::open(dir.path(), options);
    ASSERT_TRUE(opened) << opened.error();
    service = std::move(*opened);
  }
  void TearDown() override { testing::close_service(service); }

  // Returns the command as stored, with the id and revision that later edits and deletes must
  // name. A failed save marks the test as failed but does not stop it; the caller then gets a
  // default Command.
  Command save(Command command) {
    auto outcome = service->wait(service->save_async(std::move(command)));
    EXPECT_TRUE(outcome) << outcome.error().message;
    return outcome ? outcome->command : Command{};
  }

  // Runs SQL on a connection of its own, as another program could.
  void exec_outside(const std::string& sql) {
    // Without SQLITE_OPEN_CREATE a missing database is an error rather than a new empty file. A
    // failed ASSERT here leaves only this helper, so the calling test runs on, marked as failed.
    auto db = quorvel_store::Connection::open((dir.path() / "quorvel.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db) << db.error().message;
    auto done = db->exec(sql);
    ASSERT_TRUE(done) << done.error().message;
  }

  // Members are destroyed in reverse order, so the folder and the log outlive the service that
  // uses them.
  testing::TempDir dir;
  testing::CapturedLog log;
  std::optional<Service> service;
};

// Keeps the order of the input, so a comparison checks the listing order as well as its content.
std::vector<std::int64_t> ids_of(const std::vector<Command>& commands) {
  std::vector<std::int64_t> ids;
  for (const auto& c : commands) ids.push_back(c.id);
  return ids;
}

TEST_F(ServiceChangesTest, SaveUpdateAndDeleteAreCheckedByRevisionAndRepublished) {
  // The spaces around alias and title are there to be trimmed by the save; the reply carries the
  // trimmed text, and the published list must equal that reply in every field.
  Command stored = save(new_command("  vscode ", " Visual Studio Code ", "/Applications/VSCode.app"));
  EXPECT_GT(stored.id, 0);
  EXPECT_EQ(stored.revision, 1);
  EXPECT_EQ(stored.alias, "vscode");
  EXPECT_EQ(service->commands(), std::vector<Command>{stored});

  Command edit = stored;
  // save takes its argument by value, so edit stays at revision 1 while the library moves to 2.
  // That makes the same object a stale edit further down.
  edit.title = "Code";
  Command updated = save(edit);
  EXPECT_EQ(updated.revision, 2);
  EXPECT_EQ(service->filter_commands("code").at(0).title, "Code");

  auto stale = service->wait(service->save_async(edit));  // still names revision 1
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, ServiceError::Kind::failed);
  EXPECT_EQ(stale.error().message, "命令已被修改或删除，请重新加载后编辑");

  // Aliases are compared without regard to case, so VSCODE collides with the stored vscode.
  auto duplicate = service->wait(service->save_async(new_command("VSCODE")));
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().message, "别名已存在，请编辑原命令或换一个别名");

  // Names revision 1 while 2 is stored. The refusals change nothing, so the delete that follows
  // still succeeds with updated.revision.
  auto stale_delete = service->wait(service->delete_async(updated.id, 1));
  ASSERT_FALSE(stale_delete);
  EXPECT_EQ(stale_delete.error().message, "命令已被修改或删除，请重新加载后操作");
  auto deleted = service->wait(service->delete_async(updated.id, updated.revision));
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_EQ(deleted->id, updated.id);
  EXPECT_FALSE(deleted->backup_warning);
  EXPECT_TRUE(service->commands().empty());
}

TEST_F(ServiceChangesTest, CommandsAreListedInAscendingIdOrder) {
  Command b = save(new_command("b"));
  Command a = save(new_command("a"));
  Command c = save(new_command("c"));
  // Editing a must not move it to the end, and deleting b, the first one saved, must not disturb
  // the order of the rest.
  a.title = "changed";
  save(a);
  ASSERT_TRUE(service->wait(service->delete_async(b.id, b.revision)));
  Command d = save(new_command("d"));
  EXPECT_EQ(ids_of(service->commands()), (std::vector<std::int64_t>{a.id, c.id, d.id}));
}

TEST_F(ServiceChangesTest, BatchesApplyToTheWholeSelectionAfterASafetyCopy) {
  Command a = save(new_command("a"));
  Command b = save(new_command("b"));

  // Each pair is an id and the revision the caller last saw; both commands are at revision 1 here.
  auto disabled = service->wait(service->set_enabled_async({{a.id, a.revision}, {b.id, b.revision}}, false));
  ASSERT_TRUE(disabled) << disabled.error().message;
  EXPECT_EQ(disabled->count, 2u);
  EXPECT_TRUE(std::filesystem::is_regular_file(disabled->backup));
  EXPECT_TRUE(disabled->backup.filename().string().starts_with("before-batch-"));
  EXPECT_EQ(service->command_counts(), (std::pair<std::size_t, std::size_t>{2, 0}));

  auto listed = service->commands();
  // The revisions come from a new listing because disabling raised both to 2, so a.revision would
  // now be stale.
  auto categorised = service->wait(service->set_category_async({{listed[0].id, listed[0].revision}}, "  工作  "));
  ASSERT_TRUE(categorised) << categorised.error().message;
  EXPECT_EQ(service->categories(), (std::map<std::string, std::string>{{"工作", "工作"}}));
  EXPECT_EQ(service->commands()[0].category, "工作");
  // One step for each change: 1 on saving, 2 on disabling, 3 on setting the category. The second
  // command was not in that selection and stays at 2.
  EXPECT_EQ(service->commands()[0].revision, 3);

  // A stale pair fails the whole batch; the safety copy stays.
  listed = service->commands();
  // The first pair is current, but the second names 1 where 2 is stored, so neither command may
  // go.
  auto stale = service->wait(service->delete_many_async({{listed[0].id, listed[0].revision}, {listed[1].id, 1}}));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message, "所选命令已修改或删除，整批未删除；请重新选择");
  EXPECT_EQ(service->commands().size(), 2u);
  // One copy each for disabling, categorising and the refused delete, which shows that the copy is
  // made before the revisions are checked.
  EXPECT_EQ(backups_named(dir.path(), "before-batch-").size(), 3u);

  // The earlier listing is still valid, since the refused batch raised no revision.
  auto removed = service->wait(
      service->delete_many_async({{listed[0].id, listed[0].revision}, {listed[1].id, listed[1].revision}}));
  ASSERT_TRUE(removed) << removed.error().message;
  EXPECT_TRUE(service->commands().empty());
}

TEST_F(ServiceChangesTest, LaunchRecordsNeedAnExistingCommand) {
  Command a = save(new_command("a"));
  EXPECT_TRUE(service->wait(service->record_launch_async(a.id)));
  // Only one command exists, so an id 100 higher belongs to none.
  auto gone = service->wait(service->record_launch_async(a.id + 100));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "命令已删除，未记录使用次数");
}

TEST_F(ServiceChangesTest, RollingCopiesKeepTheNewest20AndLeaveOtherFilesAlone) {
  std::filesystem::create_directories(dir.path() / "backups");
  for (const char* stray : {"commands-abc.db", "commands-.db", "commands-12.txt"})
    std::ofstream(dir.path() / "backups" / stray) << "x";
  // The stray names share the prefix and are counted too. Noting them now lets the first real copy
  // be told apart from them after the first save.
  std::vector<std::string> before = backups_named(dir.path(), "commands-");
  std::string first_copy;
  // Twenty-five saves make 25 copies, five more than are kept, so the first one must be among
  // those trimmed.
  for (int i = 0; i < 25; ++i) {
    save(new_command("c" + std::to_string(i)));
    if (i > 0) continue;
    for (const auto& name : backups_named(dir.path(), "commands-"))
      if (std::count(before.begin(), before.end(), name) == 0) first_copy = name;
  }
  auto rolling = backups_named(dir.path(), "commands-");
  // The three stray files and the 20 newest copies; the first copies were trimmed away.
  EXPECT_EQ(rolling.size(), 23u);
  for (const char* stray : {"commands-abc.db", "commands-.db", "commands-12.txt"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "backups" / stray)) << stray;
  ASSERT_FALSE(first_copy.empty());
  // The count alone would also fit if the wrong copies had been removed; this checks that the
  // oldest one went.
  EXPECT_EQ(std::count(rolling.begin(), rolling.end(), first_copy), 0);
}

// A copy trimmed away leaves the copies' names before the reply and the folder once the writer moves on.
TEST_F(ServiceChangesTest, TrimmedCopiesAreGoneOnceTheSaveIsAnswered) {
  for (int i = 0; i < 22; ++i) {
    save(new_command("c" + std::to_string(i)));
    // The limit is first exceeded at i = 20: the 21st copy is made and one is trimmed before the
    // reply, so the count stays at 20.
    EXPECT_EQ(backups_named(dir.path(), "commands-").size(), static_cast<std::size_t>(std::min(i + 1, 20))) << i;
  }
  ASSERT_TRUE(service->wait(service->sync_kv_get_async("outbox_seq")));  // the writer has moved on
  // backups_named sees only names with the given prefix, so the folder itself is walked to find a
  // trimmed copy left under another name.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "backups")) {
    EXPECT_TRUE(entry.path().filename().string().starts_with("commands-")) << entry.path();
  }
  EXPECT_EQ(backups_named(dir.path(), "commands-").size(), 20u);
}

TEST_F(ServiceChangesTest, ADeleteCopiesBeforeAndAfter) {
  Command a = save(new_command("a"));
  ASSERT_EQ(backups_named(dir.path(), "commands-").size(), 1u);
  ASSERT_TRUE(service->wait(service->delete_async(a.id, a.revision)));
  // One copy from the save, then two from the delete.
  EXPECT_EQ(backups_named(dir.path(), "commands-").size(), 3u);
}

TEST_F(ServiceChangesTest, WithoutAWritableBackupFolder) {
  Command a = save(new_command("a"));
  std::filesystem::remove_all(dir.path() / "backups");
  // A plain file in the folder's place makes every copy fail, even for root, whom a read-only
  // folder would not stop.
  std::ofstream(dir.path() / "backups") << "not a folder";

  // A committed save is a success; the failed rolling copy is only a warning.
  auto saved = service->wait(service->save_async(new_command("b")));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_TRUE(saved->backup_warning);
  EXPECT_EQ(service->commands().size(), 2u);

  // A delete without its copy before deletes nothing.
  auto deleted = service->wait(service->delete_async(a.id, a.revision));
  ASSERT_FALSE(deleted);
  EXPECT_EQ(service->commands().size(), 2u);

  // A batch without its safety copy changes nothing.
  auto batch = service->wait(service->set_enabled_async({{a.id, a.revision}}, false));
  ASSERT_FALSE(batch);
  // Only the start is compared, because the message may go on with the cause.
  EXPECT_TRUE(batch.error().message.starts_with(texts::batch_backup_failed)) << batch.error().message;
  EXPECT_TRUE(service->commands()[0].enabled);

  // The first list is the current library, so the request passes the check for a changed library
  // and fails on its copy instead.
  auto review = service->wait(service->apply_review_async({service->commands(), {new_command("c")}, {}, false}));
  ASSERT_FALSE(review);
  EXPECT_TRUE(review.error().message.starts_with(texts::review_backup_failed)) << review.error().message;
  EXPECT_EQ(service->commands().size(), 2u);
}

TEST_F(ServiceChangesTest, AFailureAfterTheCommitIsHealedNotReported) {
  Command a = save(new_command("a"));
  // Usage that cannot be read, while everything else still works.
  exec_outside("ALTER TABLE command_usage RENAME TO usage_aside;");

  auto saved = service->wait(service->save_async(new_command("b")));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(service->commands().size(), 2u);
  auto deleted = service->wait(service->delete_async(saved->command.id, saved->command.revision));
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_EQ(ids_of(service->commands()), std::vector<std::int64_t>{a.id});
  // The callers were told of success, so the log is where the failed step shows.
  EXPECT_FALSE(log.lines().empty());

  auto applied = service->wait(service->apply_review_async({service->commands(), {new_command("c")}, {}, false}));
  ASSERT_TRUE(applied) << applied.error().message;
  EXPECT_EQ(service->commands().size(), 2u);

  // Once the usage reads again, the next commit brings the index fully up to date.
  exec_outside("ALTER TABLE usage_aside RENAME TO command_usage;");
  // Counted after the table is back, so an equal count at the end means that the last save had
  // nothing to report.
  std::size_t logged = log.lines().size();
  save(new_command("d"));
  EXPECT_EQ(service->commands().size(), 3u);
  EXPECT_EQ(log.lines().size(), logged);
}

TEST_F(ServiceChangesTest, ReviewAppliesAreCheckedAgainstTheLibraryTheyWereComputedOn) {
  Command a = save(new_command("a"));

  auto nothing = service->wait(service->apply_review_async({service->commands(), {}, {}, false}));
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().message, texts::review_selects_nothing);

  // Claims to be computed on an empty library while a is stored, so it is refused as out of date.
  auto stale = service->wait(service->apply_review_async({{}, {new_command("x")}, {}, false}));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message, texts::review_library_changed);
  // Unlike a batch, a review is checked before its copy is made, so a refusal leaves no file
  // behind.
  EXPECT_TRUE(backups_named(dir.path(), "before-review-").empty());

  Command renamed = a;
  renamed.title = "new title";
  // Based on a alone: two inserts and one overwrite leave 1 + 2 = 3 commands. The overwritten one
  // keeps its id and so stays first in the list.
  auto merged =
      service->wait(service->apply_review_async({{a}, {new_command("x"), new_command("y")}, {renamed}, false}));
  ASSERT_TRUE(merged) << merged.error().message;
  EXPECT_EQ(merged->inserted, 2u);
  EXPECT_EQ(merged->overwritten, 1u);
  EXPECT_EQ(merged->removed_by_replace, 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(merged->before_snapshot));
  EXPECT_EQ(service->commands().size(), 3u);
  EXPECT_EQ(service->commands()[0].title, "new title");

  // With the last flag set, empty lists are a valid request: all three stored commands are removed
  // and none is added.
  auto replaced = service->wait(service->apply_review_async({service->commands(), {}, {}, true}));
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(replaced->removed_by_replace, 3u);
  EXPECT_TRUE(service->commands().empty());

  // The library was just emptied, so an empty base list matches it and the restore is accepted.
  auto restored =
      service->wait(service->apply_cloud_restore_async({{}, {new_command("cloud")}, {}, false}, {}, std::nullopt));
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(restored->inserted, 1u);
  EXPECT_EQ(service->commands().at(0).alias, "cloud");
}

TEST_F(ServiceChangesTest, SyncBookkeepingGoesThroughTheWriter) {
  Command a = save(new_command("a"));
  // A key that was never stored may be given nullopt without failing the call.
  ASSERT_TRUE(service->wait(service->sync_kv_set_async({{"k", "v"}, {"gone", std::nullopt}})));
  auto value = service->wait(service->sync_kv_get_async("k"));
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, std::optional<std::string>("v"));

  auto uids = service->wait(service->command_uids_async());
  ASSERT_TRUE(uids);
  ASSERT_EQ(uids->count(a.id), 1u);
  auto outbox = service->wait(service->sync_outbox_async(10, true));
  ASSERT_TRUE(outbox);
  // The single save left a single entry, filed under the uid that command_uids_async maps to the
  // command's id.
  ASSERT_EQ(outbox->size(), 1u);
  EXPECT_EQ(outbox->at(0).uid, uids->at(a.id));

  // The acknowledgement repeats the uid and seq of the entry it settles. The 7 and the body are
  // test values that must come back as the base for this uid under the same space name, while the
  // entry leaves the outbox.
  quorvel_store::SyncAck ack{outbox->at(0).uid, outbox->at(0).seq, 7, std::string("body"), false};
  ASSERT_TRUE(service->wait(service->sync_ack_async("space", {ack})));
  auto revs = service->wait(service->sync_base_revs_async("space"));
  ASSERT_TRUE(revs);
  EXPECT_EQ(*revs, (std::map<std::string, std::int64_t>{{ack.uid, 7}}));
  auto body = service->wait(service->sync_base_body_async("space", ack.uid));
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, std::optional<std::string>("body"));
  auto drained = service->wait(service->sync_outbox_async(10, true));
  ASSERT_TRUE(drained);
  EXPECT_TRUE(drained->empty());
}

}  // namespace
}  // namespace quorvel_runtime
