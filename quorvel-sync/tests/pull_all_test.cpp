/*
 * Checks that pull_all collects a space page by page, starting at cursor 0 and continuing from the
 * cursor each page returns while that page says there is more. PagedGateway plays the cloud from a
 * map and notes the cursors it was asked for. The outcome is one list with each record once, or an
 * error if the cursor stands still.
 */
#include <gtest/gtest.h>

#include "quorvel_sync/engine.hpp"

namespace quorvel_sync::engine {
namespace {

// Pages keyed by the cursor they answer.
struct PagedGateway : Gateway {
  std::map<std::int64_t, PullPage> pages;
  std::vector<std::int64_t> asked;
  Result<PullPage> pull(const std::string&, std::int64_t since, std::uint32_t) override {
    asked.push_back(since);
    // Throws for a cursor with no page, so a wrong request fails the test.
    return pages.at(since);
  }
  Result<std::vector<PushResult>> push(const std::string&, const std::vector<record::PlainRecord>&) override {
    return std::vector<PushResult>{};
  }
};

record::PlainRecord rec(const std::string& id) { return {id, "{}", 1, false}; }

TEST(PullAllTest, FollowsTheCursorUntilNoMore) {
  PagedGateway gateway;
  gateway.pages[0] = PullPage{{rec("a"), rec("b")}, 2, true};
  gateway.pages[2] = PullPage{{rec("c")}, 3, false};
  auto all = pull_all(gateway, "s");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 3u);
  EXPECT_EQ(gateway.asked, (std::vector<std::int64_t>{0, 2}));
}

// The source device changed "b" while the pages were read: its newer version comes again on a later page.
TEST(PullAllTest, ARecordSeenTwiceKeepsOnlyItsHighestRevision) {
  PagedGateway gateway;
  gateway.pages[0] = PullPage{{rec("a"), {"b", "old", 3, false}, rec("c")}, 3, true};
  gateway.pages[3] = PullPage{{rec("d"), {"b", "new", 4, false}}, 5, true};
  // "c" returns at the revision it already had and keeps its first place, while the newer "b"
  // moved to where it was seen last. Hence the order a, c, d, b, e.
  gateway.pages[5] = PullPage{{{"c", "{}", 1, false}, rec("e")}, 7, false};
  auto all = pull_all(gateway, "s", 3);
  ASSERT_TRUE(all.has_value());
  std::vector<std::string> ids;
  for (const auto& record : *all) ids.push_back(record.record_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "d", "b", "e"}));
  EXPECT_EQ(all->at(3).body, "new");
  EXPECT_EQ(all->at(3).rev, 4);
}

TEST(PullAllTest, CursorThatDoesNotAdvanceIsAProtocolFailure) {
  PagedGateway gateway;
  gateway.pages[0] = PullPage{{rec("a")}, 4, true};
  // This page answers cursor 4 with cursor 4 again; following it would never end.
  gateway.pages[4] = PullPage{{rec("b")}, 4, true};
  auto all = pull_all(gateway, "s");
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error(), GatewayError::make("protocol", "同步组件通信出错，请重启 Quorvel 后重试"));
}

}  // namespace
}  // namespace quorvel_sync::engine
