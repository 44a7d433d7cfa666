// The engine's open review sessions: each wraps the review logic with its identity, its source and the Mac
// bindings proposed with its candidates; and the review state every review operation answers with.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <quorvel_core/command.hpp>
#include <quorvel_runtime/review_session.hpp>
#include <quorvel_store/store.hpp>
#include <quorvel_sync_host/restore.hpp>

#include "quorvel_mac_core/binding.hpp"
#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::review {

using quorvel_runtime::review::Resolution;
using quorvel_runtime::review::ReviewCandidate;
using quorvel_runtime::review::ReviewMode;
using Bindings = std::map<std::int64_t, command_type::Binding>;
using CandidatePair = std::pair<ReviewCandidate, std::optional<command_type::Binding>>;

// What a cloud restore needs handed back when its session is applied.
struct CloudContext {
  std::map<std::string, std::string> uid_map;    // normalised primary alias -> record identifier
  std::optional<quorvel_store::CloudBase> base;  // the space and its record revisions, when it has a space
  quorvel_sync_host::account::Source source;     // where the commands come from
  quorvel_sync_host::account::JoinMode join = quorvel_sync_host::account::JoinMode::new_device;
};

struct Session {
  quorvel_runtime::review::ReviewSession review;
  std::string source;  // "drop", "services", "alfred", "import_file" or "cloud"
  std::optional<CloudContext> cloud;
  std::map<std::uint32_t, command_type::Binding> bindings;  // by row key
};

class ReviewSessions {
 public:
  static constexpr std::size_t max_open = 4;

  // Evicts the oldest session when four are open.
  Result<std::uint32_t> open(std::string source, std::vector<CandidatePair> candidates,
                             std::vector<quorvel_core::Command> existing, ReviewMode mode);
  Result<std::uint32_t> open_cloud(std::vector<CandidatePair> candidates, std::vector<quorvel_core::Command> existing,
                                   ReviewMode mode, CloudContext context);
  std::optional<Session> close(std::uint32_t id);
  Result<Session*> get_mut(std::uint32_t id);

  // The review-sessions lock; held for one whole session operation.
  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, Session> sessions_;
  std::uint32_t last_id_ = 0;
};

Result<ReviewMode> parse_mode(std::string_view text);
Result<Resolution> parse_resolution(std::string_view text);
std::string_view mode_name(ReviewMode mode);

// The review state of one session; `bindings` are those of mac.db, for the existing commands rows clash with.
nlohmann::json state(std::uint32_t id, const Session& session, const Bindings& bindings);

// (command id, binding) for every written row that came with a binding.
std::vector<std::pair<std::int64_t, command_type::Binding>> applied_bindings(
    const Session& session, const std::vector<quorvel_core::Command>& before,
    const std::vector<quorvel_core::Command>& after);

}  // namespace quorvel_mac_core::review
