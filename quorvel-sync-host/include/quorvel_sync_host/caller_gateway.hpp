#pragma once
// The sync round's cloud over the helper connection: "records.pull" and "records.push".

#include <memory>

#include "quorvel_sync/engine.hpp"
#include "quorvel_sync_host/client.hpp"

namespace quorvel_sync_host::client {

// The round's error with the same code and message.
quorvel_sync::engine::GatewayError gateway_error(const SyncCallError& error);

class CallerGateway final : public quorvel_sync::engine::Gateway {
 public:
  explicit CallerGateway(std::shared_ptr<Caller> caller) : caller_(std::move(caller)) {}

  quorvel_sync::engine::Result<quorvel_sync::engine::PullPage> pull(const std::string& space_id, std::int64_t since,
                                                                    std::uint32_t limit) override;
  quorvel_sync::engine::Result<std::vector<quorvel_sync::engine::PushResult>> push(
      const std::string& space_id, const std::vector<quorvel_sync::record::PlainRecord>& records) override;

 private:
  std::shared_ptr<Caller> caller_;
};

}  // namespace quorvel_sync_host::client
