// The sync host's own state: the recovery key waiting for confirmation, the runner messages without a runner.

#include <gtest/gtest.h>

#include "quorvel_mac_core/sync_host.hpp"

namespace quorvel_mac_core::sync_host {
namespace {

TEST(SyncHostStateTest, RecoveryConfirmation) {
  SyncHost host(std::nullopt);
  host.set_recovery("ABCD-EFGH", {1, 2, 3, 4});
  EXPECT_FALSE(host.recovery_confirmed());
  EXPECT_TRUE(host.with_recovery([](auto& pending) { return pending && pending->key == "ABCD-EFGH"; }));
  // Confirming also drops the pending key, so it can no longer be reached through with_recovery.
  host.recovery_done();
  EXPECT_TRUE(host.recovery_confirmed());
  EXPECT_FALSE(host.with_recovery([](auto& pending) { return pending.has_value(); }));
  // With nothing pending, discarding leaves the earlier confirmation in place.
  host.discard_recovery();
  EXPECT_TRUE(host.recovery_confirmed());
  // A new key has to be confirmed afresh, even after an earlier one was.
  host.set_recovery("K", {0, 1, 2, 3});
  EXPECT_FALSE(host.recovery_confirmed());
  host.recovery_done();
  // Forgetting the account clears the confirmation, which discard_recovery did not.
  host.forget_account();
  EXPECT_FALSE(host.recovery_confirmed());
}

TEST(SyncHostStateTest, WithoutRunnerMessagesDoNothing) {
  SyncHost host(std::nullopt);
  host.notify_local_change();
  host.notify_resumed();
  EXPECT_FALSE(host.run_now());
  // Stopping counts as success when there is no runner, whereas run_now reports false.
  EXPECT_TRUE(host.stop_runner());
  EXPECT_EQ(host.last_status(), RunStatus{});
  EXPECT_FALSE(host.available());
  host.shutdown();
  EXPECT_TRUE(host.shutting_down());
}

}  // namespace
}  // namespace quorvel_mac_core::sync_host
