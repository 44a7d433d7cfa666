// Application folders that are replaced while the engine runs: deleted and made again, or swapped by a rename.
// The watcher follows the new folder without a manual rescan.

#include <chrono>
#include <thread>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class RootWatchTest : public EngineTest {
 protected:
  bool found_by_search(const std::string& query, const std::string& key) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& item : Json::parse(take(qv_search(handle, query.c_str(), 8)))) {
        if (item.value("key", "") == key) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(RootWatchTest, ARootMadeAgainOrSwappedInIsWatchedAgain) {
  struct Case {
    const char* label;
    bool swap_by_rename;
  };
  for (const Case& c : {Case{"deleted and made again", false}, Case{"swapped by a rename", true}}) {
    SCOPED_TRACE(c.label);
    const fs::path apps = home / (c.swap_by_rename ? "Swapped" : "Remade");
    make_app(apps, "First", "com.example.first");
    open({{"roots_override", {apps.string()}}});
    ok("catalog.rescan");
    ASSERT_TRUE(found_by_search("First", "app:com.example.first"));

    if (c.swap_by_rename) {
      const fs::path replacement = home / "Replacement";
      fs::create_directories(replacement);
      fs::rename(apps, home / "Old");
      fs::rename(replacement, apps);
    } else {
      fs::remove_all(apps);
      fs::create_directories(apps);
    }
    // Long enough for the root monitor to look once; the folder existed at every look.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    make_app(apps, "Later", "com.example.later");
    EXPECT_TRUE(found_by_search("Later", "app:com.example.later"));
    close();
  }
}

}  // namespace
}  // namespace quorvel_test
