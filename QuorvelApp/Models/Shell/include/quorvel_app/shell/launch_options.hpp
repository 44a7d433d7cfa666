#pragma once
// The app's command-line options, its mode (production or development) and two facts about its environment.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_app {

struct LaunchOptions {
  std::optional<std::string> dataDir;
  bool testHotkey = false;
  bool noOpen = false;
  bool showOnStart = false;
  std::optional<std::string> perfLog;
  bool resetOnboarding = false;
  std::optional<std::string> alfredDir;
  std::vector<std::string> debugDrop;  // dev mode only, like every debug option
  std::optional<std::string> debugImport;
  std::optional<std::string> debugPickFolder;
  std::optional<std::string> debugBundlePath;
  std::optional<std::string> debugPasteboard;
  std::optional<std::string> syncServer;
  bool debugPlainSecrets = false;
  std::optional<std::string> debugAppearance;

  // The process arguments without the program path. Never fails: unknown arguments are skipped, a value option
  // takes the next argument verbatim, and a value option given last clears its field.
  static LaunchOptions parse(const std::vector<std::string>& arguments);
  friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

enum class AppModeKind { prod, dev };

struct AppMode {
  // Reads the mode afresh on every call through the installed reader of the `QVMode` key (see setInfoReader):
  // exactly "prod" is the production mode, anything else (missing included) the development mode.
  static AppModeKind current();
  static bool isDev() { return current() == AppModeKind::dev; }
  // "prod" or "dev".
  static std::string_view text(AppModeKind mode);
  // The mode of a `QVMode` value.
  static AppModeKind fromInfoValue(const std::optional<std::string>& qvMode);
  // Installs what answers the `QVMode` value (the app reads the Info.plist beside its executable). Without a
  // reader the value is missing, so the mode is "dev".
  static void setInfoReader(std::function<std::optional<std::string>()> reader);
};

namespace env {

// "<bundle>/Contents/Helpers/quorvel-sync" when that is an executable file, else nothing.
std::optional<std::string> syncHelperPath(const std::string& bundlePath);
// The computer name trimmed of white space and line breaks; nothing when empty.
std::optional<std::string> computerName(std::optional<std::string> raw);

}  // namespace env

}  // namespace quorvel_app
