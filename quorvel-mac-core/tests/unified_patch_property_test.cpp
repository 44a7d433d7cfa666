// An index built from the previous one after random saves, inserts, deletes and binding changes answers exactly
// as one built from nothing: searches, covered applications and item lookups.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include <quorvel_core/search_index.hpp>

#include "quorvel_mac_core/search.hpp"
#include "search_fixtures.hpp"

namespace quorvel_mac_core::search {
namespace {

using command_type::Binding;
using command_type::BindingRole;
using command_type::CommandType;
using namespace quorvel_mac_core::testing;

const char* const kWords[] = {"code", "mail", "note", "alpha", "beta", "co", "编辑", "x-1"};
const char* const kQueries[] = {"c", "co", "code", "mail", "alpha", "be", "x-1", "编", "bianji", "note 3", "zz"};
constexpr int kApps = 6;

std::string app_stem(int i) { return "App" + std::to_string(i); }

struct Library {
  std::map<std::int64_t, quorvel_core::RecordPtr> records;
  std::map<std::int64_t, Binding> bindings;
};

// Half the commands open an application of the catalog, with or without a trailing slash.
quorvel_core::RecordPtr random_record(std::int64_t id, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string alias = std::string(kWords[pick(8)]) + std::to_string(pick(5));
  const std::string title = std::string(kWords[pick(8)]) + " " + kWords[pick(8)];
  const bool opens_app = pick(2) == 0;
  const std::string target = opens_app ? "/Applications/" + app_stem(pick(kApps)) + ".app" + (pick(2) ? "/" : "")
                                       : "/tmp/t" + std::to_string(pick(20));
  auto dto = make_command(id, alias, title, pick(3) ? CommandType::path : CommandType::program, target);
  return quorvel_core::make_record(dto.command);
}

Sources sources_of(const Library& library) {
  Sources s;
  for (int i = 0; i < kApps; ++i)
    s.apps.push_back(make_app("com.example.app" + std::to_string(i), app_stem(i), app_stem(i)));
  s.shortcuts = {"Shelf"};
  for (const auto& [id, record] : library.records) s.command_records.push_back(record);
  s.bindings = library.bindings;
  return s;
}

void expect_same(const UnifiedIndex& patched, const UnifiedIndex& scratch, const Library& library) {
  for (const char* query : kQueries) {
    const auto a = patched.search(query, 20, std::nullopt);
    const auto b = scratch.search(query, 20, std::nullopt);
    EXPECT_EQ(a, b) << query;
  }
  for (int i = 0; i < kApps; ++i) {
    const std::string key = "app:com.example.app" + std::to_string(i);
    EXPECT_EQ(patched.item(key), scratch.item(key)) << key;
  }
  for (std::int64_t id = 0; id <= 40; ++id) {
    const std::string key = "cmd:" + std::to_string(id);
    EXPECT_EQ(patched.item(key), scratch.item(key)) << key;
    EXPECT_EQ(patched.item(key).has_value(), library.records.contains(id)) << key;
  }
}

TEST(UnifiedPatchProperty, PatchedIndexEqualsOneBuiltFromNothing) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    Library library;
    for (std::int64_t id = 1; id <= 30; ++id) {
      if (rng() % 4) library.records[id] = random_record(id, rng);
    }
    auto previous = UnifiedIndex::build(sources_of(library));
    for (int step = 0; step < 12; ++step) {
      // A few changes per step: saves of existing commands, new ones, deletes and binding changes.
      const int changes = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < changes; ++c) {
        const std::int64_t id = 1 + static_cast<std::int64_t>(rng() % 40);
        switch (rng() % 4) {
          case 0:
          case 1: library.records[id] = random_record(id, rng); break;
          case 2: library.records.erase(id); break;
          default:
            if (library.bindings.erase(id) == 0) {
              library.bindings[id] = Binding{BindingRole::app, "com.example.app" + std::to_string(rng() % kApps)};
            }
        }
      }
      auto patched = UnifiedIndex::build(sources_of(library), previous);
      auto scratch = UnifiedIndex::build(sources_of(library));
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      expect_same(*patched, *scratch, library);
      if (::testing::Test::HasFailure()) return;
      previous = patched;
    }
  }
}

// As the engine gives them: every record held through the one count of the library's list. An index patched
// after a save answers as one built from nothing, and keeps answering after the library has let both lists go.
TEST(UnifiedPatchProperty, RecordsHeldThroughTheLibrarysListStayAliveAndPatchAlike) {
  std::mt19937 rng(7);
  Library library;
  for (std::int64_t id = 1; id <= 30; ++id) library.records[id] = random_record(id, rng);
  const auto through_list = [](const Library& lib) {
    auto list = std::make_shared<std::vector<quorvel_core::RecordPtr>>();
    for (const auto& [id, record] : lib.records) list->push_back(record);
    Sources s = sources_of(lib);
    s.command_records.clear();
    for (const quorvel_core::RecordPtr& record : *list) s.command_records.emplace_back(list, record.get());
    return s;
  };
  auto previous = UnifiedIndex::build(through_list(library));
  library.records[12] = random_record(12, rng);
  library.records[31] = random_record(31, rng);
  library.records.erase(5);
  auto patched = UnifiedIndex::build(through_list(library), previous);
  const Library saved = library;
  auto scratch = UnifiedIndex::build(sources_of(saved));
  library.records.clear();
  previous.reset();
  expect_same(*patched, *scratch, saved);
}

}  // namespace
}  // namespace quorvel_mac_core::search
