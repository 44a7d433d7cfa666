#include "quorvel_sync/engine.hpp"
#include "quorvel_sync/ipc/texts.hpp"

namespace quorvel_sync::engine {

Result<std::vector<record::PlainRecord>> pull_all(Gateway& gateway, const std::string& space_id,
                                                  std::uint32_t page_size) {
  std::vector<record::PlainRecord> out;
  std::uint64_t since = 0;
  for (;;) {
    auto page = gateway.pull(space_id, static_cast<std::int64_t>(since), page_size);
    if (!page) return std::unexpected(std::move(page.error()));
    for (auto& record : page->records) out.push_back(std::move(record));
    if (!page->has_more) return out;
    if (page->next_since <= since || page->next_since > static_cast<std::uint64_t>(INT64_MAX)) {
      return std::unexpected(GatewayError::make("protocol", std::string(ipc::texts::communication_failed)));
    }
    since = page->next_since;
  }
}

}  // namespace quorvel_sync::engine
