// The manager's list read straight from the reply text must give what the document-based reading gives, and
// refuse every text a full JSON parser refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quorvel_app/manager/list_reply.hpp"

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

// Collects the awkward but valid input: escapes and a surrogate pair, members in varying order,
// nested values to skip, wrong types, and elements that yield no row.
const char* const kReply = R"({"ok":true,"data":{"commands":[
  {"id":1,"alias":"gh","title":"GitHub \u4e3b\u9875 \ud83d\ude00","target":"https://github.com","kind":"open",
   "args":[],"env":{},"enabled":true,"revision":3,"command_type":"url","category":"工作","binding":null},
  {"revision":2,"command_type":"terminal","args":["-lc","echo \"hi\"\\n"],"target":"/bin/zsh","id":2,
   "enabled":false,"binding":{"open_with":"com.apple.Terminal","nested":[[1,2],{"a":[]}]}},
  {"id":3.9,"alias":7,"enabled":"yes","args":["a",1],"command_type":"shortcut","extra":[true,false,null,-1.5e3]},
  {"alias":"no id"},
  "not an object",
  {"id":"4"}
]},"error":null})";

TEST(ListReply, ReadsWhatTheDocumentReadingReads) {
  const auto rows = rowsFromListReply(kReply);
  ASSERT_TRUE(rows);
  const auto expected = rowsFromList(json::parse(kReply)["data"]);
  // Of six elements three remain: the one without an id, the plain string and the one whose id is
  // the string "4" are left out.
  ASSERT_EQ(rows->size(), 3u);
  ASSERT_EQ(rows->size(), expected.size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const auto& got = (*rows)[i];
    const auto& want = expected[i];
    EXPECT_EQ(got.id, want.id) << i;
    EXPECT_EQ(got.revision, want.revision) << i;
    EXPECT_EQ(got.alias, want.alias) << i;
    EXPECT_EQ(got.title, want.title) << i;
    EXPECT_EQ(got.target, want.target) << i;
    EXPECT_EQ(got.commandType, want.commandType) << i;
    EXPECT_EQ(got.category, want.category) << i;
    EXPECT_EQ(got.enabled, want.enabled) << i;
  }
  EXPECT_EQ((*rows)[0].title, "GitHub 主页 😀");
  // A terminal command shows its script, not its target /bin/zsh. The JSON \\n is an escaped
  // backslash followed by n, so no line break results.
  EXPECT_EQ((*rows)[1].target, "echo \"hi\"\\n");
  // A fractional id is cut, not rounded: 3.9 becomes 3.
  EXPECT_EQ((*rows)[2].id, 3);
}

// Elements of the wrong type are skipped one by one, and the order of the reply is kept: [4, "x",
// 2, 1.0] gives 4, 2, 1. Categories missing from the reply stay unset, which differs from an empty
// list.
TEST(ListReply, IdsAndCategories) {
  auto idsOnly = readListReply(R"({"ok":true,"data":{"ids":[4,"x",2,1.0],"categories":["Work",3,"家"]}})");
  ASSERT_TRUE(idsOnly);
  EXPECT_TRUE(idsOnly->rows.empty());
  EXPECT_EQ(idsOnly->ids, (std::vector<std::int64_t>{4, 2, 1}));
  EXPECT_EQ(idsOnly->categories, (std::vector<std::string>{"Work", "家"}));

  auto rows = readListReply(R"({"ok":true,"data":{"commands":[{"id":7},{"id":5},{"alias":"x"}]}})");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->ids, (std::vector<std::int64_t>{7, 5}));  // without "ids", the rows name them
  EXPECT_FALSE(rows->categories);
  EXPECT_FALSE(readListReply(R"({"ok":true,"data":{"ids":[1,}})"));
}

// A successful reply without a command list is an empty result, not an error, so callers can tell
// it from nullopt.
TEST(ListReply, DataWithoutAListGivesNoRows) {
  for (const char* text : {R"({"ok":true,"data":null})", R"({"ok":true,"data":{"commands":{}}})",
                           R"({"data":{"other":[1]},"ok":true})", R"({"ok":true,"data":[]})"}) {
    const auto rows = rowsFromListReply(text);
    ASSERT_TRUE(rows) << text;
    EXPECT_TRUE(rows->empty()) << text;
  }
}

// These are valid JSON, but success needs `ok` to be the boolean true and `data` to be present. A
// null `data` passes in the test above, while leaving it out is refused here.
TEST(ListReply, RefusesAReplyThatIsNoSuccess) {
  for (const char* text : {"[]", R"({"ok":false,"data":{}})", R"({"ok":"true","data":{}})", R"({"ok":true})",
                           R"({"data":{"commands":[]}})"}) {
    EXPECT_EQ(rowsFromListReply(text), std::nullopt) << text;
  }
}

// Every text here is refused by a full parser as well.
TEST(ListReply, RefusesWhatIsNoJson) {
  // Skipped values must be checked too: 01 could never become a row, yet it makes the whole reply
  // invalid. The string cases cover lone and reversed surrogates, bytes that are not UTF-8, the
  // overlong form C0 AF, an encoded surrogate and a raw tab.
  const std::string cases[] = {
      "",
      R"({"ok":true,"data":{}} x)",
      R"({"ok":true,"data":{},})",
      R"({"ok":true,,"data":{}})",
      R"({"ok":true "data":{}})",
      R"({"ok":true,"data":{"commands":[1,]}})",
      R"({"ok":true,"data":{"commands":[01]}})",
      R"({"ok":true,"data":{"commands":[1.]}})",
      R"({"ok":true,"data":{"commands":[-]}})",
      R"({"ok":true,"data":{"commands":[tru]}})",
      R"({"ok":true,"data":{"commands":["\x"]}})",
      R"({"ok":true,"data":{"commands":["\ud800"]}})",
      R"({"ok":true,"data":{"commands":["\udc00\ud800"]}})",
      R"({"ok":true,"data":{"commands":["\u12g4"]}})",
      "{\"ok\":true,\"data\":{\"commands\":[\"\xff\"]}}",
      "{\"ok\":true,\"data\":{\"commands\":[\"\xc0\xaf\"]}}",
      "{\"ok\":true,\"data\":{\"commands\":[\"\xed\xa0\x80\"]}}",
      "{\"ok\":true,\"data\":{\"commands\":[\"tab\there\"]}}",
      R"({"ok":true,"data":{"commands":["open)",
      R"({"ok":true,"data":{"commands":[{"id":1)",
  };
  for (const auto& text : cases) {
    // Checks the table itself: a case that the full parser accepts does not belong in it.
    EXPECT_FALSE(json::accept(text)) << text;
    EXPECT_EQ(rowsFromListReply(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace quorvel_app::manager
