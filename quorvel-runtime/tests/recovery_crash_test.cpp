// A restore killed at each durable step: the next open completes or undoes it, the library is readable
// afterwards (or the damaged one is back byte for byte), and a new restore succeeds.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "quorvel_runtime/recovery_finish.hpp"
#include "quorvel_runtime/recovery_restore.hpp"
#include "quorvel_runtime/service.hpp"
#include "support/library_fixture.hpp"
#include "support/recovery_fixture.hpp"

namespace quorvel_runtime::recovery {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// What the next open makes of the killed restore: completed keeps the restored backup, undone
// brings back the state from before.
enum class Outcome { completed, undone };

// One place to kill the restore. step is compared with the names the restore reports to its hook.
struct KillPoint {
  std::string step;
  Outcome outcome;
  bool spoil_new_library = false;  // fail the verification, so the restore has to undo itself
  // When false, the fixture starts without a main database, so undoing has no old library to put
  // back.
  bool had_library = true;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// of a failed case.
void PrintTo(const KillPoint& point, std::ostream* out) {
  *out << point.step << (point.spoil_new_library ? " (undo)" : "") << (point.had_library ? "" : " (no library)");
}

// Runs the restore in a child that is killed when it reaches `point.step`; true when it got there.
bool restore_until_killed(const testing::RecoveryFolder& folder, const KillPoint& point) {
  // Runs in the parent, before the fork, so the kill can hit only the restore itself and the check
  // has already finished.
  auto candidate = preview_recovery(folder.good_backup());
  if (!candidate) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    // The hook runs in the child at each reported step. The spoiling comes first, so the new
    // library is already overwritten when verification reads it and the restore moves on to its
    // undo steps.
    RecoveryHooks hooks{{}, [&](std::string_view step) {
                          if (point.spoil_new_library && step == "restore:staging-enabled")
                            write_bytes(folder.live(), std::string(4096, 'z'));
                          // SIGKILL cannot be caught, so no destructor or cleanup code runs. The
                          // files stay as they are at that step, as in a real crash.
                          if (step == point.step) ::raise(SIGKILL);
                        }};
    (void)recover_database(folder.data(), *candidate, hooks);
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  // Only a death by SIGKILL counts. A child that never reaches the step ends normally and gives
  // false, so a misspelled or removed step name fails the test instead of passing unnoticed.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Opens the library through the complete service, not just the file, and closes it again so that
// the caller can go on working with the folder. A failed open is recorded and counts as zero
// commands.
std::size_t commands_after_open(const fs::path& data) {
  auto opened = Service::open(data);
  EXPECT_TRUE(opened) << opened.error();
  if (!opened) return 0;
  const std::size_t count = opened->commands().size();
  std::optional<Service> service = std::move(*opened);
  testing::close_service(service);
  return count;
}

// Names a restore killed before its journal existed may leave: its staging copy (nothing else in the data
// folder), never a changed live file.
std::vector<std::string> without_staging(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& name) { return name.starts_with("quorvel.recovery-"); });
  return names;
}

class KilledRestore : public ::testing::TestWithParam<KillPoint> {};

TEST_P(KilledRestore, TheNextOpenSettlesItAndNothingIsLost) {
  const KillPoint& point = GetParam();
  testing::RecoveryFolder folder(point.had_library);
  const std::string backup = read_bytes(folder.good_backup());
  ASSERT_TRUE(restore_until_killed(folder, point));

  // The interrupted restore is settled on its own first, so the files can be examined before a
  // service opens the library and possibly changes them.
  auto settled = finish_interrupted_recovery(folder.data());
  ASSERT_TRUE(settled) << settled.error();
  EXPECT_FALSE(fs::exists(folder.data() / "recovery-operation.json"));
  const std::vector<std::string> names = without_staging(folder.data_names());

  // The restored file must equal the backup byte for byte, with no old write-ahead log beside it;
  // SQLite could otherwise apply foreign changes to it.
  if (point.outcome == Outcome::completed) {
    EXPECT_EQ(names, std::vector<std::string>{"quorvel.db"});
    EXPECT_EQ(read_bytes(folder.live()), backup);
    EXPECT_EQ(commands_after_open(folder.data()), 3u);
    return;
  }
  // Undoing has to bring back the damaged library together with its log, since the two belong
  // together and may still be of use for a manual rescue.
  if (point.had_library) {
    EXPECT_EQ(names, (std::vector<std::string>{"quorvel.db", "quorvel.db-wal"}));
    EXPECT_EQ(read_bytes(folder.live()), folder.original_live());
    EXPECT_EQ(read_bytes(folder.data() / "quorvel.db-wal"), folder.original_wal());
  } else {
    // Without a main database the fixture had only a leftover -shm file, and even that has to
    // return.
    EXPECT_EQ(names, std::vector<std::string>{"quorvel.db-shm"});
  }
  // The user can simply try again.
  auto retried = recover_database(folder.data(), *preview_recovery(folder.good_backup()));
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ(commands_after_open(folder.data()), 3u);
}

// The turning point lies between live-displaced and staging-enabled. Up to the former the old
// state comes back; once the new library is in place, the restore is carried through to the end.
std::vector<KillPoint> kill_points() {
  std::vector<KillPoint> points = {
      {"restore:staging-copied", Outcome::undone},
      {"restore:incident-complete", Outcome::undone},
      {"restore:prepared", Outcome::undone},
      {"restore:sidecars-removed", Outcome::undone},
      {"restore:sidecars-deleted", Outcome::undone},
      {"restore:live-moved", Outcome::undone},
      {"restore:live-displaced", Outcome::undone},
      {"restore:staging-enabled", Outcome::completed},
      {"restore:checked", Outcome::completed},
      {"restore:verified", Outcome::completed},
      {"restore:displaced-removed", Outcome::completed},
      {"restore:journal-removed", Outcome::completed},
  };
  // These steps belong to the undo, which the restore enters only after a failed verification, so
  // the new library is spoiled to get there. Killing it midway shows that the undo can itself be
  // interrupted and continued.
  for (const char* step : {"settle:rolling-back", "settle:live-removed", "settle:displaced-restored",
                           "settle:sidecar-copied", "settle:sidecars-restored", "settle:staging-removed"}) {
    points.push_back({step, Outcome::undone, true});
  }
  // Without an old library, a few steps on either side of the turning point are tried again,
  // because there is then no file to move aside or to put back.
  for (const char* step : {"restore:sidecars-deleted", "restore:live-displaced"}) {
    points.push_back({step, Outcome::undone, false, false});
  }
  points.push_back({"restore:staging-enabled", Outcome::completed, false, false});
  for (const char* step : {"settle:rolling-back", "settle:live-removed", "settle:sidecars-restored"}) {
    points.push_back({step, Outcome::undone, true, false});
  }
  return points;
}

// Test names may hold only letters, digits and underscores, so colons and hyphens are replaced.
// They must also be unique: restore:staging-enabled occurs twice, and the suffix
// "_without_library" keeps the two apart.
std::string point_name(const ::testing::TestParamInfo<KillPoint>& info) {
  std::string name = info.param.step + (info.param.spoil_new_library ? "_undo" : "") +
                     (info.param.had_library ? "" : "_without_library");
  for (char& c : name) {
    if (c == ':' || c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KilledRestore, ::testing::ValuesIn(kill_points()), point_name);

}  // namespace
}  // namespace quorvel_runtime::recovery
