/*
 * Checks that an index handed to the reaper is destroyed on another thread, and that the reaper's
 * own end waits for this. Each `WatchedIndex` writes the id of the thread that destroys it into an
 * atomic owned by the test, which is read once the reaper is gone.
 */
#include "quorvel_mac_core/index_reaper.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvel_mac_core::engine {
namespace {

// Tells which thread let it go.
class WatchedIndex final : public SearchIndex {
 public:
  explicit WatchedIndex(std::atomic<std::thread::id>& freed_on) : freed_on_(freed_on) {}
  ~WatchedIndex() override { freed_on_ = std::this_thread::get_id(); }
  std::vector<items::Item> search(std::string_view, std::uint32_t, const std::optional<std::string>&) const override {
    return {};
  }
  std::optional<items::Item> item(std::string_view) const override { return std::nullopt; }
  std::optional<SystemItemView> system_item(std::string_view) const override { return std::nullopt; }

 private:
  std::atomic<std::thread::id>& freed_on_;
};

TEST(IndexReaper, FreesRetiredIndexesOffTheCallingThreadAndAllBeforeItEnds) {
  std::atomic<std::thread::id> first{};
  std::atomic<std::thread::id> second{};
  {
    // The inner scope ends the reaper before the checks. The atomics stand outside it because the
    // indexes write to them while dying.
    IndexReaper reaper;
    reaper.retire(std::make_shared<WatchedIndex>(first));
    reaper.retire(std::make_shared<WatchedIndex>(second));
  }
  // A default id belongs to no thread, so one still in place would mean the index was not yet
  // freed.
  EXPECT_NE(first.load(), std::thread::id{});
  EXPECT_NE(second.load(), std::thread::id{});
  EXPECT_NE(first.load(), std::this_thread::get_id());
  EXPECT_NE(second.load(), std::this_thread::get_id());
}

}  // namespace
}  // namespace quorvel_mac_core::engine
