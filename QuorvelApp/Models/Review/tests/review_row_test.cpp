#include "quorvel_app/review/review_row.hpp"

#include <gtest/gtest.h>

namespace quorvel_app::review {
namespace {

using nlohmann::json;

ReviewRow row(std::int64_t key, std::string status, std::string alias, std::string origin = "文件") {
  return ReviewRow::fromJson({{"key", key},
                              {"status", status},
                              {"checked", true},
                              {"resolution", "add"},
                              {"origin", origin},
                              {"command", {{"alias", alias}, {"title", alias + " 标题"}, {"target", "/t/" + alias}}}});
}

TEST(ReviewRow, MissingKeysTakeTheirDefaults) {
  const ReviewRow r = ReviewRow::fromJson(json::object());
  EXPECT_EQ(r.key, 0);
  EXPECT_FALSE(r.checked);
  EXPECT_EQ(r.status, "blocked");
  EXPECT_EQ(r.resolution, "skip");
  EXPECT_FALSE(r.reason.has_value());
  EXPECT_FALSE(r.command.has_value());
  EXPECT_EQ(r.alias(), "");
}

TEST(ReviewRow, MistypedValuesReadAsDefaultsAndFloatKeysAsIntegers) {
  const ReviewRow r = ReviewRow::fromJson(
      {{"key", 7.0}, {"checked", "yes"}, {"status", 3}, {"reason", nullptr}, {"command", {{"alias", 5}}}});
  EXPECT_EQ(r.key, 7);
  EXPECT_FALSE(r.checked);
  EXPECT_EQ(r.status, "blocked");
  EXPECT_FALSE(r.reason.has_value());
  ASSERT_TRUE(r.command.has_value());
  EXPECT_EQ(r.alias(), "");
}

TEST(ReviewRow, EqualityIgnoresOriginCategoryAndConflict) {
  ReviewRow a = row(1, "ready", "a");
  ReviewRow b = a;
  b.origin = "other";
  (*b.command)["category"] = "工具";
  b.conflictWith = json{{"alias", "x"}};
  EXPECT_EQ(a, b);
  b.edited = true;
  EXPECT_NE(a, b);
  ReviewRow c = a;
  (*c.command)["title"] = "changed";
  EXPECT_NE(a, c);
}

TEST(ReviewSummary, DescriptionAndDefaults) {
  const auto s = ReviewSummary::fromJson({{"add", 3}, {"overwrite", 1}, {"skip", "x"}});
  EXPECT_EQ(s.description(), "add=3;overwrite=1;keep_both=0;skip=0");
  EXPECT_EQ(s.written(), 4);
}

TEST(ReviewFilter, RawValuesRoundTripAndRejectOthers) {
  EXPECT_EQ(reviewFilterFrom("conflict"), ReviewFilter::conflict);
  EXPECT_EQ(reviewFilterFrom("All"), std::nullopt);
  EXPECT_EQ(rawValue(ReviewFilter::blocked), "blocked");
}

std::vector<std::int64_t> keys(const std::vector<const ReviewRow*>& rows) {
  std::vector<std::int64_t> out;
  for (const ReviewRow* r : rows) out.push_back(r->key);
  return out;
}

TEST(ListedRows, FiltersAndCounts) {
  const std::vector<ReviewRow> rows = {row(1, "ready", "a"), row(2, "warning", "b"), row(3, "conflict", "c"),
                                       row(4, "blocked", "d"), row(5, "strange", "e")};
  struct Case {
    ReviewFilter filter;
    std::vector<std::int64_t> listed;
  };
  for (const Case& c : {Case{ReviewFilter::all, {1, 2, 3, 4, 5}}, Case{ReviewFilter::ready, {1, 2}},
                        Case{ReviewFilter::conflict, {3}}, Case{ReviewFilter::blocked, {4}}}) {
    EXPECT_EQ(keys(listedRows(rows, c.filter, "")), c.listed);
    EXPECT_EQ(countFor(rows, c.filter), static_cast<std::int64_t>(c.listed.size()));
  }
}

TEST(ListedRows, SearchTrimsBlanksLowercasesAndLooksInFourTexts) {
  const std::vector<ReviewRow> rows = {row(1, "ready", "Chrome"), row(2, "ready", "mail", "来自 ALTRun"),
                                       row(3, "ready", "终端")};
  struct Case {
    std::string search;
    std::vector<std::int64_t> listed;
  };
  for (const Case& c : {Case{" \tCHROME\u3000", {1}}, Case{"altrun", {2}}, Case{"/t/终", {3}},
                        Case{"\u3000 ", {1, 2, 3}}, Case{"\nchrome", {}}, Case{"标题", {1, 2, 3}}}) {
    EXPECT_EQ(keys(listedRows(rows, ReviewFilter::all, c.search)), c.listed) << c.search;
  }
  EXPECT_EQ(countFor(rows, ReviewFilter::all), 3);
}

}  // namespace
}  // namespace quorvel_app::review
