#pragma once
// The parameter and result records of the typed engine calls. Parameters encode with `toJson()` (optional fields
// left out while absent); results decode with `fromJson()` under the shared rules of json_rules.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app {

// ---- parameters ----

struct LogParams {
  std::string level;  // "info", "warn" or "error"
  std::string message;
  nlohmann::json toJson() const;
};

struct KeyParams {
  std::string key;  // an item key
  nlohmann::json toJson() const;
};

struct LaunchParams {
  std::string key;
  std::string query;  // the query as typed
  std::vector<std::string> args;
  nlohmann::json toJson() const;
};

struct UpdateCheckParams {
  std::optional<std::string> currentVersion;
  std::optional<std::string> channel;
  std::optional<std::string> baseUrl;
  nlohmann::json toJson() const;
};

struct DiagnoseParams {
  std::optional<std::string> query;
  std::optional<std::string> path;
  nlohmann::json toJson() const;
};

// A command id and the revision at which the caller read it; sent as a JSON array of two integers.
struct IdRevision {
  std::int64_t id = 0;
  std::int64_t revision = 0;
};

struct BatchItems {
  std::vector<IdRevision> items;
  nlohmann::json toJson() const;
};

struct BatchEnabled {
  std::vector<IdRevision> items;
  bool enabled = false;
  nlohmann::json toJson() const;
};

struct BatchCategory {
  std::vector<IdRevision> items;
  std::string category;
  nlohmann::json toJson() const;
};

struct RestoreParams {
  std::int64_t source = 0;
  std::int64_t version = 0;
  bool takeover = false;
  bool replace = false;
  nlohmann::json toJson() const;
};

// ---- results ----

struct LaunchResult {
  std::optional<std::string> internal;  // an internal window to open instead of hiding the launcher
  static LaunchResult fromJson(const nlohmann::json& value);
};

struct CopyText {
  std::string text;
  static CopyText fromJson(const nlohmann::json& value);
};

struct Categories {
  std::vector<std::string> categories;
  static Categories fromJson(const nlohmann::json& value);
};

// Hot-key conflicts as the general settings pane reads them: owner and detail.
struct Conflicts {
  struct Entry {
    std::string owner;
    std::string detail;
  };
  std::vector<Entry> conflicts;
  static Conflicts fromJson(const nlohmann::json& value);
};

// Hot-key conflicts as onboarding reads them: the owners only.
struct ConflictOwners {
  std::vector<std::string> owners;
  static ConflictOwners fromJson(const nlohmann::json& value);
};

// "alfred.detect" as the data pane reads it.
struct AlfredDetect {
  bool found = false;
  std::int64_t habits = 0;
  std::optional<std::string> hotkey;
  static AlfredDetect fromJson(const nlohmann::json& value);
};

// "alfred.detect" as onboarding reads it.
struct AlfredFound {
  bool found = false;
  static AlfredFound fromJson(const nlohmann::json& value);
};

struct AlfredImport {
  std::int64_t imported = 0;
  std::int64_t skipped = 0;
  static AlfredImport fromJson(const nlohmann::json& value);
};

// Accepts any JSON value and keeps nothing.
struct AnyDecodable {
  static AnyDecodable fromJson(const nlohmann::json&) { return {}; }
};

struct RecoveryCandidate {
  std::string path;
  std::int64_t commands = 0;
  std::int64_t size = 0;  // bytes
  std::string sha256;
  std::string modified;
  static RecoveryCandidate fromJson(const nlohmann::json& value);
};

struct RecoveryPreview {
  bool needed = false;
  std::vector<RecoveryCandidate> candidates;
  static RecoveryPreview fromJson(const nlohmann::json& value);
};

struct RecoveryResult {
  std::int64_t restored = 0;
  static RecoveryResult fromJson(const nlohmann::json& value);
};

struct UpdateMirror {
  std::string id;
  std::string region;
  std::string baseUrl;
  std::int64_t priority = 0;
  static UpdateMirror fromJson(const nlohmann::json& value);
};

struct UpdateCheckResult {
  std::string status;
  std::string currentVersion;
  std::string latestVersion;
  std::string channel;
  std::string notesSummary;
  std::string notesUrl;
  std::string downloadPage;
  std::string installCmd;
  std::optional<std::string> scoopCmd;
  std::vector<UpdateMirror> mirrors;
  std::int64_t checkedAtMs = 0;
  static UpdateCheckResult fromJson(const nlohmann::json& value);
};

struct BatchResult {
  std::int64_t count = 0;
  static BatchResult fromJson(const nlohmann::json& value);
};

struct HiddenItems {
  struct Entry {
    std::string key;
    std::string title;
  };
  std::vector<Entry> items;
  static HiddenItems fromJson(const nlohmann::json& value);
};

struct SystemItems {
  struct Entry {
    std::string id;
    std::string title;
    bool dangerous = false;
    bool enabled = false;
  };
  std::vector<Entry> items;
  static SystemItems fromJson(const nlohmann::json& value);
};

struct HabitsCleared {
  std::int64_t removed = 0;
  static HabitsCleared fromJson(const nlohmann::json& value);
};

// "catalog.rescan" as the apps pane reads it.
struct RescanResult {
  std::int64_t apps = 0;
  std::int64_t added = 0;
  std::int64_t removed = 0;
  std::int64_t ms = 0;
  static RescanResult fromJson(const nlohmann::json& value);
};

// "catalog.rescan" as the menu bar reads it.
struct RescanSummary {
  std::int64_t apps = 0;
  static RescanSummary fromJson(const nlohmann::json& value);
};

struct Diagnosis {
  struct Match {
    std::string key;
    std::string title;
    std::string path;
  };
  std::string verdict;
  std::string detail;
  std::vector<std::string> actions;
  std::vector<Match> matches;
  std::optional<std::string> folder;
  static Diagnosis fromJson(const nlohmann::json& value);
};

struct CodeSent {
  std::int64_t resendSeconds = 0;
  static CodeSent fromJson(const nlohmann::json& value);
};

struct PasswordCheck {
  std::string strengthText;
  std::string strengthTone;
  std::optional<std::string> problem;
  static PasswordCheck fromJson(const nlohmann::json& value);
};

struct RecoveryKeyInfo {
  std::string recoveryKey;
  std::vector<std::int64_t> groups;
  std::string groupsLabel;
  static RecoveryKeyInfo fromJson(const nlohmann::json& value);
};

struct RecoveryConfirmed {
  bool ok = false;
  static RecoveryConfirmed fromJson(const nlohmann::json& value);
};

struct SyncStarted {
  bool started = false;
  static SyncStarted fromJson(const nlohmann::json& value);
};

struct RestoreOptions {
  bool askDevice = false;
  bool takeoverAllowed = false;
  bool takeoverDefault = false;
  bool replaceAllowed = false;
  bool replaceDefault = false;
  static RestoreOptions fromJson(const nlohmann::json& value);
};

struct RestoreStarted {
  std::int64_t session = 0;
  std::string summary;
  std::int64_t undecodable = 0;
  static RestoreStarted fromJson(const nlohmann::json& value);
};

}  // namespace quorvel_app
