/*
 * Connects the engine's sync round to the command library in two layers. `Local` implements the
 * engine's store interface and holds a `SyncService`, whose library version passes requests on to
 * the runtime service. Failures travel through both layers as plain strings. Store types such as
 * `OutboxEntry` and `SyncAck` stop at the service, while the engine sees its own `LocalChange` and
 * `Ack`.
 */
#pragma once
// The command library as the sync runner sees it, and the round's local store over it.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <quorvel_runtime/service.hpp>

#include "quorvel_sync/engine.hpp"

namespace quorvel_sync_host::runner {

// Has the same shape as the results of `Local`, so an error string can be handed on without
// conversion.
template <class T>
using Answer = std::expected<T, std::string>;

using KvPairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

class SyncService {
 public:
  virtual ~SyncService() = default;
  virtual Answer<std::vector<quorvel_sync::engine::LocalChange>> all_commands() = 0;
  // Takes the store's acknowledgements by value, so a caller can move in a list it has just built.
  virtual Answer<void> ack(const std::string& space_id, std::vector<quorvel_store::SyncAck> acks) = 0;
  // Two levels: an error means the read failed, while a successful answer without a value means
  // there is nothing to return. Callers must test both; `base_body` works the same way.
  virtual Answer<std::optional<std::string>> kv_get(const std::string& key) = 0;
  // A pair may come without a value, which is not the same as an empty string.
  virtual Answer<void> kv_set(KvPairs pairs) = 0;
  virtual Answer<std::vector<quorvel_store::OutboxEntry>> outbox(std::uint64_t limit, bool include_usage_only) = 0;
  virtual Answer<std::optional<std::string>> base_body(const std::string& space_id, const std::string& record_id) = 0;
  virtual Answer<std::map<std::string, std::int64_t>> base_revs(const std::string& space_id) = 0;
  // Has no error channel, unlike its neighbours, so an implementation must always produce fields,
  // empty ones if need be.
  virtual quorvel_sync::record::PlatformFields platform_fields(const quorvel_core::Command& command) = 0;
};

// Over the library service: each request goes to the writer thread and waits for its reply. No platform fields.
class LibrarySyncService : public SyncService {
 public:
  explicit LibrarySyncService(quorvel_runtime::Service service) : service_(std::move(service)) {}

  Answer<std::vector<quorvel_sync::engine::LocalChange>> all_commands() override;
  Answer<void> ack(const std::string& space_id, std::vector<quorvel_store::SyncAck> acks) override;
  Answer<std::optional<std::string>> kv_get(const std::string& key) override;
  Answer<void> kv_set(KvPairs pairs) override;
  Answer<std::vector<quorvel_store::OutboxEntry>> outbox(std::uint64_t limit, bool include_usage_only) override;
  Answer<std::optional<std::string>> base_body(const std::string& space_id, const std::string& record_id) override;
  Answer<std::map<std::string, std::int64_t>> base_revs(const std::string& space_id) override;
  // Ignores the command and returns default fields. The class is not final, so a derived service
  // can supply real ones.
  quorvel_sync::record::PlatformFields platform_fields(const quorvel_core::Command&) override { return {}; }

 private:
  quorvel_runtime::Service service_;
};

// The round's local store over a sync service.
class Local final : public quorvel_sync::engine::LocalStore {
 public:
  // Keeps a reference and owns nothing: the service must outlive this object.
  explicit Local(SyncService& service) : service_(service) {}

  std::expected<std::vector<quorvel_sync::engine::LocalChange>, std::string> outbox(std::uint64_t limit,
                                                                                    bool include_usage_only) override;
  std::expected<std::vector<quorvel_sync::engine::LocalChange>, std::string> all_commands() override;
  std::expected<std::map<std::string, std::int64_t>, std::string> base_revs(const std::string& space_id) override;
  std::expected<std::optional<std::string>, std::string> base_body(const std::string& space_id,
                                                                   const std::string& record_id) override;
  // The engine's acknowledgements differ in type from the store's, so they have to be converted
  // before they reach `SyncService::ack`.
  std::expected<void, std::string> ack(const std::string& space_id,
                                       const std::vector<quorvel_sync::engine::Ack>& acks) override;

 private:
  SyncService& service_;
};

}  // namespace quorvel_sync_host::runner
