/*
 * Runs the search services from their inputs to ranked results: system items loaded from the
 * resources folder, an index built from IndexInputs, and launch history read from a real database.
 * System items must be loaded before build, since the index picks from what the services hold.
 * Usage enters through the inputs at build time, whereas the habit for a query is looked up
 * separately and handed to the search. Path queries go to the services directly and need no index.
 */
#include "quorvel_mac_core/unified_services.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorvel_mac_core/macdb.hpp"
#include "search_fixtures.hpp"
#include "support/print_error.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::search {
namespace {

using engine::IndexInputs;
using engine::SystemItemView;
using ::testing::ElementsAre;
using namespace quorvel_mac_core::testing;

const std::filesystem::path kResources = std::filesystem::path(QUORVEL_SOURCE_DIR) / "resources";

TEST(UnifiedServicesTest, SystemItemsTakePartOnlyWhenEnabled) {
  auto services = make_search_services();
  ASSERT_TRUE(services->load_system_items(kResources));
  auto all = services->system_items();
  ASSERT_FALSE(all.empty());
  auto settings = std::find_if(all.begin(), all.end(), [](const auto& v) { return v.id == "quorvel.settings"; });
  ASSERT_NE(settings, all.end());
  EXPECT_EQ(settings->action, SystemItemView::Action::internal);
  EXPECT_EQ(settings->url, "settings");

  // The two lists overlap on purpose. sys.shut_down is in both and stays out, so disabling wins
  // over enabling; sys.restart is just enabled and gets in. sys.empty_trash is in neither and is
  // still absent, so not being disabled is not enough for it.
  IndexInputs inputs;
  inputs.disabled_system_items = {"sys.sleep", "sys.shut_down"};
  inputs.enabled_dangerous_system_items = {"sys.restart", "sys.shut_down"};
  auto index = services->build(inputs);
  EXPECT_FALSE(index->item("sys:sys.sleep"));
  EXPECT_FALSE(index->item("sys:sys.shut_down"));
  EXPECT_FALSE(index->item("sys:sys.empty_trash"));
  ASSERT_TRUE(index->item("sys:sys.restart"));
  EXPECT_TRUE(index->item("sys:sys.restart")->dangerous);
  auto downloads = index->system_item("sys:sys.downloads");
  ASSERT_TRUE(downloads);
  EXPECT_EQ(downloads->action, SystemItemView::Action::spawn);
  EXPECT_EQ(downloads->program, "/usr/bin/open");
  // The tilde is still unexpanded here, so whoever spawns the program has to deal with it.
  EXPECT_THAT(downloads->args, ElementsAre("~/Downloads"));
}

// A failed load is reported as an io error and leaves the services usable with an empty list.
TEST(UnifiedServicesTest, MissingCatalogueLeavesNoSystemItems) {
  TempDir empty;
  auto services = make_search_services();
  auto loaded = services->load_system_items(empty.path());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().code, ErrorCode::io);
  EXPECT_TRUE(services->system_items().empty());
}

TEST(UnifiedServicesTest, LaunchesWithAQueryPromoteTheChosenItem) {
  TempDir dir;
  auto db = macdb::MacDb::open(dir.path() / "mac.db");
  ASSERT_TRUE(db) << db.error().message;
  auto services = make_search_services();

  IndexInputs inputs;
  inputs.apps = {make_app("com.example.too", "Too", "Too"), make_app("com.example.tool1", "Tool 1", "Tool 1"),
                 make_app("com.example.tool2", "Tool 2", "Tool 2")};
  // Builds from a copy, because build consumes its argument and the inputs are needed again. Usage
  // is read from the database on each call, so launches recorded between two builds show up in the
  // later one.
  auto build = [&] {
    IndexInputs copy = inputs;
    copy.usage = db->usage().value();
    return services->build(std::move(copy));
  };
  // Habits are stored under the normalized query, so the lookup has to normalize too. That is how
  // " TOO " recorded below is found again as "too".
  auto habit = [&](std::string_view query) { return db->top_habit(*macdb::normalize_query(query)).value(); };

  EXPECT_THAT(keys_of(build()->search("too", 5, habit("too"))),
              ElementsAre("app:com.example.too", "app:com.example.tool1", "app:com.example.tool2"));
  for (std::uint64_t ms : {1000u, 2000u}) {
    ASSERT_TRUE(db->record_launch("app:com.example.tool2", ms));
    ASSERT_TRUE(db->record_habit(*macdb::normalize_query(" TOO "), "app:com.example.tool2", ms));
  }
  auto found = build()->search("too", 5, habit("too"));
  EXPECT_THAT(keys_of(found), ElementsAre("app:com.example.tool2", "app:com.example.too", "app:com.example.tool1"));
  // The promoted item keeps its own prefix score and still stands ahead of the exact match, so the
  // order of results cannot be derived from the scores alone.
  EXPECT_THAT(scores_of(found), ElementsAre(kAliasPrefix, kAliasExact, kAliasPrefix));
  // With no query text and no habit, recorded usage alone brings the launched item to the front.
  EXPECT_EQ(build()->search("", 5, std::nullopt).front().key, "app:com.example.tool2");
}

// The query is trimmed, the tilde is replaced by the given home folder and the trailing slash is
// dropped. A bare word such as "library" is no path and yields nothing, which leaves it to the
// index.
TEST(UnifiedServicesTest, PathQueriesAreAnsweredBeforeTheIndex) {
  auto services = make_search_services();
  auto item = services->path_item(" ~/Library ", "/Users/kim");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->key, "path:/Users/kim/Library");
  EXPECT_FALSE(services->path_item("library", "/Users/kim"));
}

}  // namespace
}  // namespace quorvel_mac_core::search
