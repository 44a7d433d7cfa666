// Exports: the document byte for byte, and folders that appear complete or not at all.

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "export_document.hpp"
#include "quorvel_runtime/service.hpp"
#include "quorvel_runtime/texts.hpp"
#include "quorvel_store/store.hpp"
#include "support/library_fixture.hpp"
#include "writer.hpp"

namespace quorvel_runtime {
namespace {

using quorvel_core::Command;

// Reads bytes unchanged. A missing file comes back as an empty string, so a comparison with
// expected content fails instead of the read.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Directory iteration has no defined order, so the names are sorted to make them comparable with a
// fixed list.
std::vector<std::string> entries_of(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Object keys are sorted by byte value, so "A" (0x41) comes before "b" (0x62) although env is
// filled the other way round. Arrays keep their own order.
TEST(ExportDocument, KeysInByteOrderTwoSpaceIndentUnescapedTextAndNoFinalLineBreak) {
  Command command = Command::create("中文😀", "标题", "/bin/echo");
  command.id = 3;
  command.revision = 2;
  command.kind = quorvel_core::ActionKind::program;
  command.args = {"a\tb", "\x1f"};
  command.env = {{"b", "2"}, {"A", "1"}};
  command.extra_aliases = {"x"};
  const std::string expected = R"({
  "commands": [
    {
      "alias": "中文😀",
      "args": [
        "a\tb",
        "\u001f"
      ],
      "category": "",
      "enabled": true,
      "env": {
        "A": "1",
        "b": "2"
      },
      "extra_aliases": [
        "x"
      ],
      "id": 3,
      "kind": "program",
      "revision": 2,
      "target": "/bin/echo",
      "title": "标题",
      "working_dir": ""
    }
  ],
  "format": "quorvel-command-export",
  "version": 2
})";
  EXPECT_EQ(render_export_document({command}), expected);
  // With no commands the array is written as [] on one line, and the format and version keys
  // remain, so an empty export is still a complete document.
  EXPECT_EQ(render_export_document({}),
            "{\n  \"commands\": [],\n  \"format\": \"quorvel-command-export\",\n  \"version\": 2\n}");
}

// The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, whose bytes are EF BF BD, so one
// bad title does not make the whole export fail.
TEST(ExportDocument, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  Command command = Command::create("a", "x\xffy", "/x");
  auto document = render_export_document({command});
  ASSERT_TRUE(document) << document.error();
  EXPECT_NE(document->find("\"title\": \"x\xEF\xBF\xBDy\""), std::string::npos) << *document;
}

TEST(LibraryExport, TwoExportsMakeTwoCompleteFolders) {
  testing::TempDir dir;
  std::optional<Service> service = *Service::open(dir.path());
  // The first export is waited for before anything is saved. It therefore has to hold zero
  // commands, and the later one exactly one.
  auto empty = service->wait(service->export_async());
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->count, 0u);
  ASSERT_TRUE(service->wait(service->save_async(testing::new_command("a"))));
  auto full = service->wait(service->export_async());
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->count, 1u);

  // Two exports in quick succession must not share or overwrite a folder. Within one export, the
  // database and the document lie side by side with nothing else next to them.
  EXPECT_NE(empty->json.parent_path(), full->json.parent_path());
  for (const auto& outcome : {*empty, *full}) {
    EXPECT_EQ(outcome.database.parent_path(), outcome.json.parent_path());
    EXPECT_EQ(entries_of(outcome.json.parent_path()), (std::vector<std::string>{"commands.db", "commands.json"}));
    EXPECT_TRUE(outcome.json.parent_path().filename().string().starts_with("Quorvel-"));
  }
  // Both halves are compared with the commands the service holds: the document by rendering them
  // again, the database by reading its copy back through the store.
  EXPECT_EQ(read_file(full->json), *render_export_document(service->commands()));
  auto copied = quorvel_store::Store::read_snapshot(full->database, 10);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(*copied, service->commands());
  auto copied_empty = quorvel_store::Store::read_snapshot(empty->database, 10);
  ASSERT_TRUE(copied_empty) << copied_empty.error();
  EXPECT_TRUE(copied_empty->empty());
  // Only finished folders under exports/.
  EXPECT_EQ(entries_of(dir.path() / "exports").size(), 2u);
  testing::close_service(service);
}

// Drives export_into with a hand-built Writer instead of a Service, because only then can the test
// pick the folder name and force a collision.
TEST(LibraryExport, ATakenNameIsRefusedAndLeavesNoBuildingFolder) {
  testing::TempDir dir;
  auto store = quorvel_store::Store::open(dir.path() / "quorvel.db");
  ASSERT_TRUE(store) << store.error();
  Writer writer{std::move(*store), dir.path(), std::make_shared<SharedIndex>(quorvel_core::SearchIndex{}),
                [](std::string_view) {}, false};
  std::filesystem::path exports = dir.path() / "exports";
  std::filesystem::create_directories(exports);
  // The name is taken by a regular file, not a folder, so the refusal has to cover any kind of
  // entry with that name.
  std::ofstream(exports / "Quorvel-1") << "someone else's";

  auto refused = export_into(writer, exports, "Quorvel-1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), texts::export_target_exists);
  // The exact listing proves two things at once: the existing file survives and no ".partial"
  // folder remains after the refusal.
  EXPECT_EQ(entries_of(exports), std::vector<std::string>{"Quorvel-1"});
  EXPECT_EQ(read_file(exports / "Quorvel-1"), "someone else's");

  // A building folder left by an earlier crash under the same name is never reused.
  std::filesystem::create_directory(exports / "Quorvel-2.partial");
  EXPECT_FALSE(export_into(writer, exports, "Quorvel-2"));
  // The export is built under the ".partial" name, so a leftover there stops it before the final
  // name can appear.
  EXPECT_FALSE(std::filesystem::exists(exports / "Quorvel-2"));
}

}  // namespace
}  // namespace quorvel_runtime
