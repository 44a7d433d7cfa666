#include <algorithm>
#include <map>

#include "quorvel_sync/engine.hpp"
#include "quorvel_sync/ipc/texts.hpp"

namespace quorvel_sync::engine {
namespace {

// A record that changed while the pages were read comes once per version; only its newest version stands, at
// the place where it was read.
std::vector<record::PlainRecord> newest_of_each(std::vector<record::PlainRecord> records) {
  std::map<std::string, std::int64_t> newest;
  for (const auto& record : records) {
    auto [slot, inserted] = newest.emplace(record.record_id, record.rev);
    if (!inserted) slot->second = std::max(slot->second, record.rev);
  }
  if (newest.size() == records.size()) return records;
  std::vector<record::PlainRecord> out;
  out.reserve(newest.size());
  for (auto& record : records) {
    auto slot = newest.find(record.record_id);
    if (slot == newest.end() || record.rev != slot->second) continue;
    newest.erase(slot);  // the same version twice is kept once
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace

Result<std::vector<record::PlainRecord>> pull_all(Gateway& gateway, const std::string& space_id,
                                                  std::uint32_t page_size) {
  std::vector<record::PlainRecord> out;
  std::uint64_t since = 0;
  for (;;) {
    auto page = gateway.pull(space_id, static_cast<std::int64_t>(since), page_size);
    if (!page) return std::unexpected(std::move(page.error()));
    for (auto& record : page->records) out.push_back(std::move(record));
    if (!page->has_more) return newest_of_each(std::move(out));
    if (page->next_since <= since || page->next_since > static_cast<std::uint64_t>(INT64_MAX)) {
      return std::unexpected(GatewayError::make("protocol", std::string(ipc::texts::communication_failed)));
    }
    since = page->next_since;
  }
}

}  // namespace quorvel_sync::engine
