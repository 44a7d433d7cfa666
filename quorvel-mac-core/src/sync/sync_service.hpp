// The command library as the sync runner uses it on this Mac: every record carries the command's Mac-only
// binding as its platform fields.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <quorvel_sync_host/sync_service.hpp>

#include "quorvel_mac_core/binding.hpp"

namespace quorvel_mac_core::sync_service {

// A command id to its binding; none once the engine is gone.
using BindingLookup = std::function<std::optional<command_type::Binding>(std::int64_t)>;

class MacSyncService final : public quorvel_sync_host::runner::SyncService {
 public:
  MacSyncService(quorvel_runtime::Service service, BindingLookup lookup)
      : library_(std::move(service)), lookup_(std::move(lookup)) {}

  quorvel_sync_host::runner::Answer<std::vector<quorvel_sync::engine::LocalChange>> all_commands() override;
  quorvel_sync_host::runner::Answer<void> ack(const std::string& space_id,
                                              std::vector<quorvel_store::SyncAck> acks) override {
    return library_.ack(space_id, std::move(acks));
  }
  quorvel_sync_host::runner::Answer<std::optional<std::string>> kv_get(const std::string& key) override {
    return library_.kv_get(key);
  }
  quorvel_sync_host::runner::Answer<void> kv_set(quorvel_sync_host::runner::KvPairs pairs) override {
    return library_.kv_set(std::move(pairs));
  }
  quorvel_sync_host::runner::Answer<std::vector<quorvel_store::OutboxEntry>> outbox(std::uint64_t limit,
                                                                                    bool usage_only) override {
    return library_.outbox(limit, usage_only);
  }
  quorvel_sync_host::runner::Answer<std::optional<std::string>> base_body(const std::string& space_id,
                                                                          const std::string& record_id) override {
    return library_.base_body(space_id, record_id);
  }
  quorvel_sync_host::runner::Answer<std::map<std::string, std::int64_t>> base_revs(
      const std::string& space_id) override {
    return library_.base_revs(space_id);
  }
  // "mac" holds {bundleId, role} of the binding, or no value so that a binding removed here leaves the record.
  quorvel_sync::record::PlatformFields platform_fields(const quorvel_core::Command& command) override;

 private:
  quorvel_sync_host::runner::LibrarySyncService library_;
  BindingLookup lookup_;
};

// The (bundle identifier, role) a record body's "mac" member names, if it names a usable one.
std::optional<command_type::Binding> binding_from_extra(const std::map<std::string, nlohmann::json>& extra);

}  // namespace quorvel_mac_core::sync_service
