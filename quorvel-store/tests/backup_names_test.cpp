// The names of the copies in backups/: what the maker writes, the reader reads back, and every other name is a
// stranger's that nothing trims, sweeps or restores.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "quorvel_store/backup_names.hpp"

namespace quorvel_store {
namespace {

// Numbers are written in plain decimal without padding, so 0 gives before-review-0.db, while the
// mac stamp goes in as text. Copies already on disk carry these exact names, so a changed format
// would leave them unrecognised.
TEST(BackupNames, TheMakerWritesEachKindsName) {
  EXPECT_EQ(library_copy_name(CopyKind::rolling, 1798438518344081967), "commands-1798438518344081967.db");
  EXPECT_EQ(library_copy_name(CopyKind::before_batch, 42), "before-batch-42.db");
  EXPECT_EQ(library_copy_name(CopyKind::before_review, 0), "before-review-0.db");
  EXPECT_EQ(upgrade_copy_name(3, 77), "schema-v3-77.db");
  EXPECT_EQ(mac_copy_name("20261228-060000"), "mac-20261228-060000.db");
  EXPECT_EQ(unfinished_copy_path("/d/backups/mac-20261228-060000.db"),
            std::filesystem::path("/d/backups/mac-20261228-060000.db.partial"));
  // A discarded copy gets both a leading dot and a suffix, and stays in the same folder.
  EXPECT_EQ(discarded_copy_path("/d/backups/commands-5.db"),
            std::filesystem::path("/d/backups/.commands-5.db.discarded"));
}

// Runs three questions over each name: what read_copy_name makes of it, whether it is offered for
// recovery, and whether it is a finished copy of its kind.
TEST(BackupNames, TheReaderKnowsOursAndNoOneElses) {
  struct Row {
    const char* name;
    std::optional<CopyKind> kind;  // nothing: a stranger's
    bool unfinished = false;
    bool discarded = false;
    const char* sidecar = "";
    bool offered = false;  // by the recovery window
  };
  // Being offered and being recognised are separate answers. my-library.db is a stranger and still
  // offered, whereas a finished mac copy is recognised and not offered. The strangers are mostly
  // near misses, such as a number with a letter in it or a stamp two digits short.
  const std::vector<Row> table = {
      // the library's copies
      {"commands-1798438518344081967.db", CopyKind::rolling, false, false, "", true},
      {"before-batch-6.db", CopyKind::before_batch, false, false, "", true},
      {"before-review-7.db", CopyKind::before_review, false, false, "", true},
      {"schema-v3-8.db", CopyKind::schema_upgrade, false, false, "", true},
      {"commands-1.db-journal", CopyKind::rolling, false, false, "-journal"},
      // mac.db's copies
      {"mac-20261228-060000.db", CopyKind::mac},
      {"mac-20261228-060000.db-wal", CopyKind::mac, false, false, "-wal"},
      // unfinished copies and SQLite's files beside them
      {"commands-5.db.partial", CopyKind::rolling, true},
      {"commands-5.db.partial-journal", CopyKind::rolling, true, false, "-journal"},
      {"schema-v3-8.db.partial", CopyKind::schema_upgrade, true},
      {"mac-20261228-060000.db.partial", CopyKind::mac, true},
      {"mac-20261228-060000.db.partial-wal", CopyKind::mac, true, false, "-wal"},
      {"mac-20261228-060000.db.partial-shm", CopyKind::mac, true, false, "-shm"},
      // trimmed away, not yet unlinked
      {".commands-3.db.discarded", CopyKind::rolling, false, true},
      // strangers
      {"commands-.db", std::nullopt, false, false, "", true},
      {"commands-12a.db", std::nullopt, false, false, "", true},
      {"commands-12.txt", std::nullopt},
      {"schema-v3.db", std::nullopt, false, false, "", true},
      {"my-library.db", std::nullopt, false, false, "", true},
      {"mac-2.db", std::nullopt},
      {"mac-20261228-0600.db", std::nullopt},
      {"mac-20261228-060000.db.bak", std::nullopt},
      {"x.db.partial", std::nullopt},
      {".notes.discarded", std::nullopt},
      {"..discarded", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : table) {
    const auto read = read_copy_name(row.name);
    // Asked before the continue below, so strangers are checked too.
    EXPECT_EQ(offered_for_recovery(row.name), row.offered) << row.name;
    // This has to be an ASSERT, because the lines after it dereference both optionals.
    ASSERT_EQ(read.has_value(), row.kind.has_value()) << row.name;
    if (!read) continue;
    EXPECT_EQ(read->kind, *row.kind) << row.name;
    EXPECT_EQ(read->unfinished, row.unfinished) << row.name;
    EXPECT_EQ(read->discarded, row.discarded) << row.name;
    EXPECT_EQ(read->sidecar, row.sidecar) << row.name;
    // Recognised does not mean finished: commands-1.db-journal reads as a rolling copy with a
    // sidecar, so is_finished_copy must say no to it.
    const bool finished = !row.unfinished && !row.discarded && std::string_view(row.sidecar).empty();
    EXPECT_EQ(is_finished_copy(row.name, *row.kind), finished) << row.name;
  }
}

// Ties the two halves together, so a format changed in the maker alone fails here.
TEST(BackupNames, WhatTheMakerWritesTheReaderReadsBack) {
  for (CopyKind kind : {CopyKind::rolling, CopyKind::before_batch, CopyKind::before_review}) {
    EXPECT_TRUE(is_finished_copy(library_copy_name(kind, 1798438518344081967), kind));
  }
  EXPECT_TRUE(is_finished_copy(upgrade_copy_name(4, 9), CopyKind::schema_upgrade));
  EXPECT_TRUE(is_finished_copy(mac_copy_name("20000101-000000"), CopyKind::mac));
  // The kind has to match as well: a finished mac copy is not a finished rolling one.
  EXPECT_FALSE(is_finished_copy(mac_copy_name("20000101-000000"), CopyKind::rolling));
}

}  // namespace
}  // namespace quorvel_store
