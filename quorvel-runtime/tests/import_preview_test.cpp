/*
 * Checks how a file becomes an import preview, from the refusal of unsuitable paths to the errors
 * marked on single rows. The fixture gives each test its own temporary folder with a stand-alone
 * library file, and most tests send a file through `build_preview`. The JSON refusals call
 * `parse_json` directly and the alias rules call `prepare_rows`, so those need no files of their
 * own. A refused file gives an error instead of a preview, while a bad row stays in the preview
 * and carries its own error.
 */
#include "quorvel_runtime/import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "import_texts.hpp"
#include "quorvel_core/fill.hpp"

namespace quorvel_runtime::import {
namespace {

namespace fs = std::filesystem;
using quorvel_core::Command;

class ImportPreviewTest : public ::testing::Test {
 protected:
  // The library here is a plain text file, enough for tests that only need the path and identity
  // of the live file.
  void SetUp() override {
    // mkdtemp overwrites the trailing X characters in place, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/quorvel-import-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(live()) << "live library";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path live() const { return dir_ / "quorvel.db"; }
  // The temporary stream closes at the end of its statement, so the bytes are on disk before the
  // path is handed out.
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  // The new name is part of the test, because the extension takes part in deciding whether a file
  // is accepted.
  fs::path copy_fixture(const std::string& name, const std::string& as) {
    fs::copy_file(fs::path(QUORVEL_TEST_FIXTURES) / "import" / name, dir_ / as);
    return dir_ / as;
  }
  PreviewResult preview(const fs::path& path, std::vector<Command> existing = {}, bool for_review = false) {
    return build_preview(path, live(), std::move(existing), for_review);
  }

  fs::path dir_;
};

// Sets an id and a revision as a stored command has them, in contrast to imported rows, which
// carry 0 for both.
Command existing_command(std::int64_t id, std::string alias) {
  Command c = Command::create(alias, "T", "/x");
  c.id = id;
  c.revision = 1;
  return c;
}

// The upper-case extension shows that its case does not matter. Ids and revisions from the file
// must come out as 0, so that an imported row cannot pass for a stored command.
TEST_F(ImportPreviewTest, OwnExportVersionTwo) {
  auto p = preview(copy_fixture("export-v2.json", "commands.JSON"));
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->source_label, "Quorvel JSON v2");
  EXPECT_EQ(p->encoding_label, "UTF-8");
  ASSERT_EQ(p->rows.size(), 2u);
  const Command& notes = p->rows[0].command;
  EXPECT_EQ(notes.alias, "notes");
  EXPECT_EQ(notes.id, 0);
  EXPECT_EQ(notes.revision, 0);
  EXPECT_EQ(notes.extra_aliases, std::vector<std::string>{"笔记"});
  EXPECT_EQ(p->rows[1].command.env.at("CC"), "gcc");
  EXPECT_FALSE(p->rows[1].command.enabled);
  EXPECT_FALSE(p->rows[0].error.has_value());
}

TEST_F(ImportPreviewTest, OwnExportVersionOne) {
  auto p = preview(copy_fixture("export-v1.json", "old.json"));
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->source_label, "Quorvel JSON v1");
  EXPECT_EQ(p->encoding_label, "UTF-8");
}

TEST_F(ImportPreviewTest, JsonDocumentRefusals) {
  // Ends right after the version key, so each case starts with the version number: appending
  // `3,"commands":[]}` completes a version 3 document.
  const std::string head = R"({"format":"quorvel-command-export","version":)";
  // Left without its closing brace so that a case can append further fields to the same command.
  const std::string cmd = R"("id":1,"alias":"a","title":"t","target":"/x","kind":"open","enabled":true,"revision":1)";
  struct Case {
    const char* name;
    std::string text;
    std::string_view message;  // empty: a reader error
  };
  const Case cases[] = {
      {"v2 without category", head + R"(2,"commands":[{)" + cmd + R"(,"extra_aliases":[]}]})",
       texts::v2_missing_fields},
      {"v1 with empty extra aliases", head + R"(1,"commands":[{)" + cmd + R"(,"extra_aliases":[]}]})",
       texts::v1_with_v2_fields},
      {"v2 null extra aliases", head + R"(2,"commands":[{)" + cmd + R"(,"extra_aliases":null,"category":""}]})", ""},
      {"unknown key", head + R"(2,"commands":[{)" + cmd + R"(,"extra_aliases":[],"category":"","icon":"x"}]})", ""},
      {"Path and PATH", head + R"(1,"commands":[{)" + cmd + R"(,"env":{"Path":"a","PATH":"b"}}]})", ""},
      {"repeated key", head + R"(1,"version":1,"commands":[]})", ""},
      {"version 3", head + R"(3,"commands":[]})", texts::wrong_format_or_version},
      {"other format", R"({"format":"x","version":1,"commands":[]})", texts::wrong_format_or_version},
      {"kind unknown",
       head +
           R"(1,"commands":[{"id":1,"alias":"a","title":"t","target":"/x","kind":"run","enabled":true,"revision":1}]})",
       ""},
  };
  // Cases with an empty message pin only the common prefix of reader errors; the others must match
  // the whole text.
  for (const auto& c : cases) {
    auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(parsed.error().starts_with("导入文件格式错误：")) << c.name << ": " << parsed.error();
    } else {
      EXPECT_EQ(parsed.error(), c.message) << c.name;
    }
  }
  // Same document as the "Path and PATH" case, now with the exact text: names that differ only in
  // letter case count as one variable.
  auto env = parse_json(head + R"(1,"commands":[{)" + cmd + R"(,"env":{"Path":"a","PATH":"b"}}]})");
  EXPECT_EQ(env.error(), "导入文件格式错误：重复的环境变量名称");
}

TEST_F(ImportPreviewTest, AliasClashesWithinTheFileAndTheLibrary) {
  std::vector<ImportRow> rows;
  // The second alias is "mail" in full-width letters. It folds to the same alias as "Mail", so
  // both rows are marked, not just the later one.
  for (const char* alias : {"Mail", "ｍａｉｌ", "docs", "new"}) {
    rows.push_back(ImportRow{Command::create(alias, "T", "/x"), std::nullopt, std::nullopt, std::nullopt});
  }
  const std::vector<Command> library = {existing_command(5, "DOCS")};
  ImportPreview merge = prepare_rows("/f.json", false, rows, library, "s", "e");
  EXPECT_EQ(merge.rows[0].error, std::string(texts::alias_repeated_in_file));
  EXPECT_EQ(merge.rows[1].error, std::string(texts::alias_repeated_in_file));
  EXPECT_EQ(merge.rows[2].error, std::string(texts::alias_exists));
  EXPECT_FALSE(merge.rows[3].error.has_value());
  EXPECT_EQ(merge.existing_count, 1u);

  // With the review flag set, "docs" against the library's "DOCS" is no longer an error on the
  // row.
  ImportPreview review = prepare_rows("/f.json", true, rows, library, "s", "e");
  EXPECT_FALSE(review.rows[2].error.has_value());
}

TEST_F(ImportPreviewTest, ExistingIsSortedByIdAndBlockedRowsAreNotValidated) {
  // The alias contains a space and the title and target are empty, yet the reason given beforehand
  // must survive unchanged. The library goes in with ids 9 and 2 and must come out with 2 first.
  std::vector<ImportRow> rows{
      {Command::create("bad alias", "", ""), std::string("legacy reason"), std::nullopt, std::nullopt}};
  ImportPreview p = prepare_rows("/f.txt", false, rows, {existing_command(9, "b"), existing_command(2, "a")}, "s", "e");
  EXPECT_EQ(p.rows[0].error, std::string("legacy reason"));
  EXPECT_EQ(p.existing[0].id, 2);
}

TEST_F(ImportPreviewTest, FileRefusals) {
  // A hard link has another path but is the same file, so comparing paths alone would miss it.
  fs::create_hard_link(live(), dir_ / "linked.db");
  fs::create_directory(dir_ / "folder.json");
  write("x.json.bak", "{}");
  const fs::path fifo = dir_ / "pipe.json";
  // Opening a pipe for reading normally blocks until a writer appears, so a preview that did this
  // before checking the file type would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path path;
    std::string_view message;
  };
  const Case cases[] = {
      {"live library", live(), texts::live_database},
      {"hard link to the live library", dir_ / "linked.db", texts::live_database},
      {"folder named .json", dir_ / "folder.json", texts::too_large_or_not_file},
      {"named pipe", fifo, texts::too_large_or_not_file},
      {"unsupported extension", dir_ / "x.json.bak", texts::unsupported_extension},
  };
  for (const auto& c : cases) {
    auto p = preview(c.path);
    ASSERT_FALSE(p.has_value()) << c.name;
    EXPECT_EQ(p.error(), c.message) << c.name;
  }
  // Asks only for a refusal and leaves the wording open.
  EXPECT_FALSE(preview(dir_ / "missing.json").has_value());
}

TEST_F(ImportPreviewTest, SizeLimitIsInclusive) {
  const fs::path at_limit = write("big.json", "");
  fs::resize_file(at_limit, max_import_bytes);  // sparse zeros: past the size test, refused by the reader
  // At exactly the limit the error comes from the reader, which proves that the size test let the
  // file through; one byte more changes the error to the size refusal.
  EXPECT_TRUE(preview(at_limit).error().starts_with("导入文件格式错误："));
  fs::resize_file(at_limit, max_import_bytes + 1);
  EXPECT_EQ(preview(at_limit).error(), texts::too_large_or_not_file);
}

TEST_F(ImportPreviewTest, LegacyListRowsKeepTheirNotes) {
  // Both lines are read as rows. The first keeps a note and stays importable, while the second,
  // whose target uses %windir%, is kept but marked with an error.
  const fs::path list = write("ShortCutList.txt", "calc,计算器,calc.exe\nw,win,%windir%\\x.exe\n");
  auto p = preview(list);
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->source_label, "ALTRun ShortCutList");
  ASSERT_EQ(p->rows.size(), 2u);
  EXPECT_TRUE(p->rows[0].source_note.has_value());
  EXPECT_FALSE(p->rows[0].error.has_value());
  EXPECT_TRUE(p->rows[1].error.has_value());
}

}  // namespace
}  // namespace quorvel_runtime::import
