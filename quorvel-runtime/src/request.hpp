/*
 * Gathers the calls to the writer thread into one variant, so that a single type can carry them
 * and the receiver chooses by the alternative held. Arguments travel together with a ReplySender
 * typed for their answer. Sync reads lie one level deeper: a KvGet is wrapped in a SyncQuery,
 * which is then the Request.
 */
#pragma once
// One unit of work for the writer thread. Every request carries the single-use channel its reply goes back on.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_runtime/outcomes.hpp"
#include "quorvel_runtime/reply.hpp"
#include "quorvel_runtime/review_plan.hpp"
#include "quorvel_store/store.hpp"

namespace quorvel_runtime {

namespace requests {

struct Save {
  quorvel_core::Command command;  // id 0 is new; otherwise revision is the one the caller saw
  ReplySender<SaveOutcome> reply;
};

struct Delete {
  std::int64_t id;
  std::int64_t revision;
  ReplySender<DeleteOutcome> reply;
};

// One value applies to the whole selection, and a single BatchOutcome answers for it.
struct SetEnabled {
  quorvel_store::Selection selection;
  bool enabled;
  ReplySender<BatchOutcome> reply;
};

struct SetCategory {
  quorvel_store::Selection selection;
  std::string category;  // trimmed
  ReplySender<BatchOutcome> reply;
};

struct DeleteMany {
  quorvel_store::Selection selection;
  ReplySender<BatchOutcome> reply;
};

struct RecordLaunch {
  std::int64_t id;
  std::uint64_t time_ms;
  ReplySender<void> reply;
};

struct Export {
  ReplySender<ExportOutcome> reply;
};

struct ApplyReview {
  review::ReviewPlan plan;
  ReplySender<review::ReviewOutcome> reply;
};

struct CloudRestore {
  review::ReviewPlan plan;
  std::map<std::string, std::string> uid_map;
  // May be empty, so the receiver has to handle a restore that comes without a base.
  std::optional<quorvel_store::CloudBase> base;
  ReplySender<review::ReviewOutcome> reply;
};

struct SyncAcknowledge {
  std::string space_id;
  std::vector<quorvel_store::SyncAck> acks;
  ReplySender<void> reply;
};

struct SyncKvSet {
  // The changes share one reply, so the sender gets one result for the list and not one for each
  // change.
  std::vector<quorvel_store::KvChange> changes;
  ReplySender<void> reply;
};

// The sync reads share one request kind.
struct KvGet {
  std::string key;
  // The optional lets the answer tell an absent key from one that holds an empty text.
  ReplySender<std::optional<std::string>> reply;
};

struct Outbox {
  std::uint64_t max_count;
  bool include_usage_only;
  ReplySender<std::vector<quorvel_store::OutboxEntry>> reply;
};

struct BaseRevs {
  std::string space_id;
  ReplySender<std::map<std::string, std::int64_t>> reply;
};

struct BaseBody {
  std::string space_id;
  std::string record_id;
  ReplySender<std::optional<std::string>> reply;
};

struct CommandUids {
  ReplySender<std::map<std::int64_t, std::string>> reply;
};

struct SyncQuery {
  // The answer types differ, so the reply channel lies in the chosen alternative and has to be
  // reached by visiting read; SyncQuery has none of its own.
  std::variant<KvGet, Outbox, BaseRevs, BaseBody, CommandUids> read;
};

}  // namespace requests

using Request =
    std::variant<requests::Save, requests::Delete, requests::SetEnabled, requests::SetCategory, requests::DeleteMany,
                 requests::RecordLaunch, requests::Export, requests::ApplyReview, requests::CloudRestore,
                 requests::SyncAcknowledge, requests::SyncKvSet, requests::SyncQuery>;

}  // namespace quorvel_runtime
