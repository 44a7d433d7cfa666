#pragma once
// Why an application does not show up: repeats, for one dropped bundle, the decisions the catalogue makes and
// returns the first one that explains the situation, with the actions the settings window can offer.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "quorvel_mac_core/catalog.hpp"

namespace quorvel_mac_core::catalog {

struct DiagnosisMatch {
  std::string key;
  std::string title;
  std::string path;  // lossy text

  static DiagnosisMatch of(const AppEntry& entry);
  friend bool operator==(const DiagnosisMatch&, const DiagnosisMatch&) = default;
};

struct Diagnosis {
  std::string verdict;
  std::string detail;
  std::vector<std::string> actions;  // "unhide", "rescan", "add_root"
  std::vector<DiagnosisMatch> matches;
  std::optional<std::string> folder;

  static Diagnosis make(std::string verdict, std::string detail);
  // {"verdict", "detail", "actions", "matches", "folder"?} in that order; "folder" only when present.
  std::string to_json_text() const;
  friend bool operator==(const Diagnosis&, const Diagnosis&) = default;
};

// The engine passes `path` with "~" expanded, its scan roots and the hidden item keys, holding the catalogue
// lock. Never fails.
Diagnosis diagnose_path(const std::filesystem::path& path, const Catalog& catalog,
                        const std::vector<std::filesystem::path>& roots, const std::set<std::string>& hidden);

}  // namespace quorvel_mac_core::catalog
