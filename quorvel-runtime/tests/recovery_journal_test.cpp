// The restore journal: its exact text, what reading it refuses, and which paths it may name.

#include "quorvel_runtime/recovery_journal.hpp"

#include <gtest/gtest.h>

#include "quorvel_runtime/recovery_finish.hpp"
#include "support/recovery_fixture.hpp"

namespace quorvel_runtime::recovery {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

constexpr std::string_view foreign =
    "恢复阶段记录路径不属于当前 Quorvel 数据目录；为防止误删外部文件，保留现场并拒绝自动恢复";

// The count and hash are arbitrary, so this journal suits tests of text and paths, not those that
// compare a library with its record.
Journal journal_for(const fs::path& data, std::string_view stamp, std::string_view stage = stage::prepared) {
  const RestoreNames names = restore_names(data, stamp);
  return Journal{std::string(stage), names.incident_dir, names.staging, names.displaced, 3, "ab12"};
}

TEST(RecoveryJournal, IsWrittenPrettyInFieldOrderAndReadBack) {
  testing::RecoveryFolder folder;
  const Journal journal = journal_for(folder.data(), "42");
  ASSERT_TRUE(write_journal(folder.data(), journal));
  const std::string d = folder.data().string();
  EXPECT_EQ(read_bytes(folder.data() / "recovery-operation.json"),
            "{\n  \"stage\": \"prepared\",\n  \"incident_dir\": \"" + d +
                "/recovery/incident-42\",\n  \"staging\": \"" + d + "/quorvel.recovery-42.db\",\n  \"displaced\": \"" +
                d + "/quorvel.displaced-42.db\",\n  \"expected_count\": 3,\n  \"expected_sha256\": \"ab12\"\n}");
  // The text is written under a ".partial" name first, and a finished write must not leave that
  // name behind.
  EXPECT_FALSE(fs::exists(folder.data() / "recovery-operation.json.partial"));
  EXPECT_EQ(parse_journal(read_bytes(folder.data() / "recovery-operation.json")), journal);
}

TEST(RecoveryJournal, APathThatIsNotUtf8CannotBeWritten) {
  testing::RecoveryFolder folder;
  Journal journal = journal_for(folder.data(), "1");
  // The byte 0xff cannot occur in UTF-8, so the path has no faithful JSON text. The write must
  // fail before a journal exists, since a record with an altered path would name the wrong folder.
  journal.incident_dir = folder.data() / "\xff";
  EXPECT_FALSE(write_journal(folder.data(), journal));
  EXPECT_FALSE(fs::exists(folder.data() / "recovery-operation.json"));
}

TEST(RecoveryJournal, ReadingRefusesMissingRepeatedAndMistypedKeys) {
  // Holds the keys that stay correct in all cases; each case adds or spoils the stage, the count
  // or the outer structure.
  const std::string base = R"("incident_dir": "/d/recovery/incident-1", "staging": "/d/quorvel.recovery-1.db", )"
                           R"("displaced": "/d/quorvel.displaced-1.db", "expected_sha256": "ab")";
  // An unknown key is tolerated, whatever its type, so the refusals below come from the known
  // keys.
  EXPECT_TRUE(parse_journal("{\"stage\": \"prepared\", \"expected_count\": 1, \"extra\": [], " + base + "}"));
  // In order: no stage, a repeated stage, a negative count, a number as stage, a missing closing
  // brace, and an array at the top. The repeated key matters because a lenient parser would
  // silently keep one of the two values.
  for (const std::string& bad : {
           "{\"expected_count\": 1, " + base + "}",
           "{\"stage\": \"prepared\", \"stage\": \"verified\", \"expected_count\": 1, " + base + "}",
           "{\"stage\": \"prepared\", \"expected_count\": -1, " + base + "}",
           "{\"stage\": 1, \"expected_count\": 1, " + base + "}",
           "{\"stage\": \"prepared\", \"expected_count\": 1, " + base,
           std::string("[]"),
       }) {
    EXPECT_FALSE(parse_journal(bad)) << bad;
  }
}

TEST(RecoveryJournal, OnlyThePathsOfOneRestoreInThisFolderAreAccepted) {
  testing::RecoveryFolder folder;
  const fs::path data = folder.data();
  EXPECT_TRUE(incident_paths(data, journal_for(data, "123")));
  // A stamp may have up to 39 digits; the 40 digits below are refused.
  EXPECT_TRUE(incident_paths(data, journal_for(data, std::string(39, '9'))));

  // Too long, not all digits, empty, and a well-formed stamp under another data folder. A
  // settlement deletes and renames the named files, so a path it cannot tie to this folder stops
  // it.
  std::vector<Journal> refused = {journal_for(data, std::string(40, '9')), journal_for(data, "12a"),
                                  journal_for(data, ""), journal_for(folder.root() / "elsewhere", "5")};
  Journal other_displaced = journal_for(data, "5");
  // Each path is well formed by itself, but the staging file carries stamp 5 and the displaced one
  // 6, so they cannot belong to one restore.
  other_displaced.displaced = data / "quorvel.displaced-6.db";
  refused.push_back(other_displaced);
  Journal other_incident = journal_for(data, "5");
  other_incident.incident_dir = data / "recovery" / "incident-6";
  refused.push_back(other_incident);
  for (const Journal& journal : refused) {
    EXPECT_EQ(incident_paths(data, journal).error(), foreign) << journal.staging;
  }

  const Journal linked = journal_for(data, "8");
  fs::create_directories(data / "recovery");
  // The name is exactly right, yet it is a link that leads out of the recovery folder, so
  // comparing path text alone would not be enough.
  fs::create_directory_symlink(folder.root(), linked.incident_dir);
  EXPECT_EQ(incident_paths(data, linked).error(), foreign);
}

TEST(RecoveryJournal, APreservedSidecarThatIsNotAFileStopsTheSettlement) {
  testing::RecoveryFolder folder;
  const Journal journal = journal_for(folder.data(), "9");
  // Creates a directory under the name of the sidecar. Treating it as absent would end in an undo
  // without the log, so it has to be an error.
  fs::create_directories(journal.incident_dir / "quorvel.db-wal");
  EXPECT_EQ(incident_paths(folder.data(), journal).error(), "保全恢复附属文件 " +
                                                                (journal.incident_dir / "quorvel.db-wal").string() +
                                                                " 不是普通文件；保留阶段记录，拒绝自动回退");
}

TEST(RecoveryJournal, StageTextsAreQuotedAndEscaped) {
  EXPECT_EQ(quoted_stage("Prepared"), "\"Prepared\"");
  // The explicit length 8 keeps the NUL and the "b" behind it; without it the string would end
  // after the line feed.
  EXPECT_EQ(quoted_stage(std::string("a\"\\\t\r\n\0b", 8)), "\"a\\\"\\\\\\t\\r\\n\\0b\"");
  EXPECT_EQ(quoted_stage("x\x7fy\u200b 阶段"), "\"x\\u{7f}y\\u{200b} 阶段\"");
}

TEST(RecoveryJournal, TheDataFolderIsComparedInItsNormalForm) {
  testing::RecoveryFolder folder;
  const fs::path data = folder.data();
  ASSERT_TRUE(write_journal(data, journal_for(data, "11")));
  // Reduces in steps: "." disappears, "tmp/.." cancels out, and the empty last part adds a
  // trailing slash that must go too, which leaves the root followed by "data". Recorded paths are
  // compared with the folder, so without this the journal would look foreign.
  const fs::path roundabout = folder.root() / "." / "tmp" / ".." / "data" / "";
  EXPECT_EQ(normal_folder(roundabout), data);
  // A journal left by a restore of the same folder under another spelling is still its own.
  EXPECT_TRUE(finish_interrupted_recovery(roundabout));
  EXPECT_FALSE(fs::exists(data / "recovery-operation.json"));
}

}  // namespace
}  // namespace quorvel_runtime::recovery
