#pragma once
// One sync round: it uploads this device's changes and never writes cloud records into the library. It reaches
// the command library and the cloud only through the two interfaces below, so every rule of a round can be
// exercised against in-memory fakes.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_sync/record.hpp"

namespace quorvel_sync::engine {

// Changes per "records.push" and outbox rows per read.
inline constexpr std::size_t batch_size = 500;

namespace texts {
inline constexpr std::string_view no_space = "本机尚未开通同步";
}  // namespace texts

struct GatewayError {
  std::string code;
  std::string message;
  static GatewayError make(std::string code, std::string message) { return {std::move(code), std::move(message)}; }
  // A failure of the engine's own command library.
  static GatewayError local(std::string message) { return {"local", std::move(message)}; }
  friend bool operator==(const GatewayError&, const GatewayError&) = default;
};

template <class T>
using Result = std::expected<T, GatewayError>;

struct LocalChange {
  std::optional<record::Usage> usage;
  std::string record_id;
  std::optional<quorvel_core::Command> command;  // absent for a deletion or a command that is gone
  std::int64_t seq = 0;                          // 0 for changes made from the whole command list
  std::int64_t updated_at_ms = 0;
  record::PlatformFields platform_fields;
  bool deleted = false;
  bool usage_only = false;
};

struct Pending {
  LocalChange change;
  std::string record_id;
  std::optional<std::string> body;
  std::int64_t base_rev = 0;
  bool deleted = false;
};

struct Ack {
  std::string record_id;
  std::optional<std::string> body;
  std::int64_t seq = 0;
  std::int64_t rev = 0;
  bool deleted = false;
  friend bool operator==(const Ack&, const Ack&) = default;
};

struct PushResult {
  std::string record_id;
  bool ok = false;
  std::int64_t rev = 0;
  bool conflict = false;
  std::optional<std::int64_t> current_rev;
};

struct PullPage {
  std::vector<record::PlainRecord> records;
  std::uint64_t next_since = 0;
  bool has_more = false;
};

// The command library as a round sees it. Failures are the library's finished sentences.
class LocalStore {
 public:
  virtual ~LocalStore() = default;
  virtual std::expected<std::vector<LocalChange>, std::string> outbox(std::uint64_t limit, bool include_usage_only) = 0;
  virtual std::expected<std::vector<LocalChange>, std::string> all_commands() = 0;
  virtual std::expected<std::map<std::string, std::int64_t>, std::string> base_revs(const std::string& space_id) = 0;
  virtual std::expected<std::optional<std::string>, std::string> base_body(const std::string& space_id,
                                                                           const std::string& record_id) = 0;
  virtual std::expected<void, std::string> ack(const std::string& space_id, const std::vector<Ack>& acks) = 0;
};

// The cloud as a round sees it (the helper does the encryption).
class Gateway {
 public:
  virtual ~Gateway() = default;
  virtual Result<PullPage> pull(const std::string& space_id, std::int64_t since, std::uint32_t limit) = 0;
  virtual Result<std::vector<PushResult>> push(const std::string& space_id,
                                               const std::vector<record::PlainRecord>& records) = 0;
};

// English lines for the engine log; never a record body or any other content.
using Warn = std::function<void(std::string_view)>;

// The pending upload of one change, or nothing when there is nothing to send (a change without its command).
Result<std::optional<Pending>> build(LocalStore& store, const std::string& space_id,
                                     const std::map<std::string, std::int64_t>& base_revs, const LocalChange& change);

Ack ack_of(const Pending& pending, std::int64_t rev);

// Sends one batch and acknowledges what the cloud accepted; a conflict is sent once more on top of the cloud's
// revision. Returns the number of changes acknowledged.
Result<std::size_t> push_chunk(LocalStore& store, Gateway& gateway, const std::string& space_id,
                               std::vector<Pending> batch);

// Every record of a space, page by page from cursor 0 along `nextSince`, each record id once, in its highest
// revision. A page that says there is more but does not move the cursor on is a protocol failure, never an
// endless loop.
Result<std::vector<record::PlainRecord>> pull_all(Gateway& gateway, const std::string& space_id,
                                                  std::uint32_t page_size = batch_size);

// The upload of one round. `initial` uploads every command, those with a queued change as that change, so the
// round also settles what was queued before it; otherwise the outbox, leaving usage-only rows to full rounds.
Result<void> run_once(LocalStore& store, Gateway& gateway, const std::string& space_id, bool initial, bool full,
                      const Warn& warn = {});

}  // namespace quorvel_sync::engine
