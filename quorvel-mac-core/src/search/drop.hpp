// Files, folders and applications handed to the launcher become proposals for new commands, which the user
// then reviews.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <quorvel_runtime/review_session.hpp>

#include "quorvel_mac_core/binding.hpp"
#include "quorvel_mac_core/catalog.hpp"

namespace quorvel_mac_core::drop {

inline constexpr std::size_t kMaxDroppedPaths = 64;

using Candidate = std::pair<quorvel_runtime::review::ReviewCandidate, std::optional<command_type::Binding>>;

// The catalogue's entries for the paths that `candidates_from_paths` reads, as a catalogue of their own: taken
// under the catalogue's lock, so that the bundles are read after it is released.
catalog::Catalog known_apps(const std::vector<std::filesystem::path>& paths, const catalog::Catalog& catalog);

// One candidate per path in order (at most 64 read), plus one naming how many were left unread.
std::vector<Candidate> candidates_from_paths(const std::vector<std::filesystem::path>& paths,
                                             const catalog::Catalog& catalog);

}  // namespace quorvel_mac_core::drop
