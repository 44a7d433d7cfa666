/*
 * Turns dropped paths into command proposals, each paired with an optional binding. known_apps
 * copies the catalogue entries that match the paths, and candidates_from_paths then builds one
 * candidate per path, reading a bundle from disk only when the catalogue it is given has no entry
 * for an application. A path that cannot be used yields a candidate with an error text in place of
 * a command, so the remaining paths are still handled. Both functions look at the same first
 * kMaxDroppedPaths paths.
 */
#include "search/drop.hpp"

#include <quorvel_core/alias.hpp>
#include <quorvel_core/fill.hpp>
#include <quorvel_mac_sys/paths.hpp>
#include <quorvel_mac_sys/text.hpp>

#include "drop_texts.hpp"

namespace quorvel_mac_core::drop {
namespace {

namespace fs = std::filesystem;
using quorvel_core::Command;
using quorvel_runtime::review::ReviewCandidate;

Candidate refused(std::string origin, std::string reason) {
  ReviewCandidate candidate;
  candidate.origin = std::move(origin);
  candidate.error = std::move(reason);
  return {std::move(candidate), std::nullopt};
}

Candidate proposed(std::string origin, Command command, std::optional<command_type::Binding> binding) {
  ReviewCandidate candidate;
  candidate.origin = std::move(origin);
  candidate.command = std::move(command);
  return {std::move(candidate), std::move(binding)};
}

Candidate candidate_of(const fs::path& path, const catalog::Catalog& catalog) {
  std::string origin = quorvel_mac_sys::lossy_utf8(path.native());
  // By components, so "Projects/" is named "Projects" as "Projects" is.
  const auto last = quorvel_mac_sys::file_name_of(path);
  const std::string display = last ? quorvel_mac_sys::lossy_utf8(*last) : origin;

  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // The status follows links, so a link whose target is gone counts as missing. A failed status
  // read, such as denied access, is reported the same way instead of throwing.
  if (ec || !fs::exists(status)) return refused(std::move(origin), quorvel_core::fill(texts::kMissing, display));

  // Both tests are needed: a plain file that merely carries the application extension is proposed
  // as a file below.
  if (fs::is_directory(status) && quorvel_mac_sys::has_app_extension(path)) {
    std::optional<catalog::AppEntry> entry;
    if (const catalog::AppEntry* known = catalog.find_by_path(path)) {
      entry = *known;
    } else if (auto info = bundle::read_bundle(path)) {
      entry = catalog::AppEntry::from_bundle(*info, catalog::AppSource::Scan);
    }
    if (!entry) return refused(std::move(origin), quorvel_core::fill(texts::kUnreadableApp, display));
    Command command = Command::create(quorvel_core::alias_from_name(entry->title), entry->title, origin);
    std::optional<command_type::Binding> binding;
    // An application without a bundle identifier is still proposed, but it is tied to its path
    // alone.
    if (!entry->bundle_id.empty()) binding = command_type::Binding{command_type::BindingRole::app, entry->bundle_id};
    return proposed(std::move(origin), std::move(command), std::move(binding));
  }

  const auto stem = quorvel_mac_sys::file_stem_of(path);
  // The alias comes from the stem while the title keeps the full name: "report.pdf" is titled
  // "report.pdf" with an alias made from "report".
  const std::string alias_source = stem && !stem->empty() ? quorvel_mac_sys::lossy_utf8(*stem) : display;
  Command command = Command::create(quorvel_core::alias_from_name(alias_source), display, origin);
  return proposed(std::move(origin), std::move(command), std::nullopt);
}

}  // namespace

// Paths without an entry are skipped, so the result may be shorter than the list.
catalog::Catalog known_apps(const std::vector<fs::path>& paths, const catalog::Catalog& catalog) {
  std::vector<catalog::AppEntry> known;
  for (std::size_t i = 0; i < std::min(paths.size(), kMaxDroppedPaths); ++i) {
    if (const catalog::AppEntry* entry = catalog.find_by_path(paths[i])) known.push_back(*entry);
  }
  return catalog::Catalog(std::move(known));
}

std::vector<Candidate> candidates_from_paths(const std::vector<fs::path>& paths, const catalog::Catalog& catalog) {
  std::vector<Candidate> out;
  const std::size_t taken = std::min(paths.size(), kMaxDroppedPaths);
  out.reserve(taken + 1);
  for (std::size_t i = 0; i < taken; ++i) out.push_back(candidate_of(paths[i], catalog));
  if (paths.size() > taken) {
    // With 70 paths, 64 are read and this last candidate names 64 and 6; its origin is empty
    // because it stands for no single path.
    out.push_back(refused("", quorvel_core::fill(texts::kTooMany, std::to_string(kMaxDroppedPaths),
                                                 std::to_string(paths.size() - taken))));
  }
  return out;
}

}  // namespace quorvel_mac_core::drop
