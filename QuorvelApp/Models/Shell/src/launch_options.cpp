/*
 * Reads the command line into LaunchOptions, decides between the prod and dev modes, and checks a
 * helper path and a computer name. parse is driven by two tables of member pointers, so a further
 * flag or single-value option needs only a field and a table row. AppMode asks a reader function
 * installed through setInfoReader and guarded by a mutex.
 */
#include "quorvel_app/shell/launch_options.hpp"

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel_app {
namespace {

using TextField = std::optional<std::string> LaunchOptions::*;
using FlagField = bool LaunchOptions::*;

struct ValueOption {
  std::string_view name;
  TextField field;
};
struct FlagOption {
  std::string_view name;
  FlagField field;
};

constexpr ValueOption kValueOptions[] = {
    {"--data-dir", &LaunchOptions::dataDir},
    {"--perf-log", &LaunchOptions::perfLog},
    {"--alfred-dir", &LaunchOptions::alfredDir},
    {"--debug-import", &LaunchOptions::debugImport},
    {"--debug-pick-folder", &LaunchOptions::debugPickFolder},
    {"--debug-bundle-path", &LaunchOptions::debugBundlePath},
    {"--debug-pasteboard", &LaunchOptions::debugPasteboard},
    {"--sync-server", &LaunchOptions::syncServer},
    {"--debug-appearance", &LaunchOptions::debugAppearance},
};

constexpr FlagOption kFlagOptions[] = {
    {"--test-hotkey", &LaunchOptions::testHotkey},
    {"--no-open", &LaunchOptions::noOpen},
    {"--show-on-start", &LaunchOptions::showOnStart},
    {"--reset-onboarding", &LaunchOptions::resetOnboarding},
    {"--debug-plain-secrets", &LaunchOptions::debugPlainSecrets},
};

constexpr std::string_view kDebugDrop = "--debug-drop";

std::mutex gInfoReaderMutex;
std::function<std::optional<std::string>()>& infoReader() {
  static std::function<std::optional<std::string>()> reader;
  return reader;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

LaunchOptions LaunchOptions::parse(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasNext = i + 1 < arguments.size();
    if (argument == kDebugDrop) {
      // Each use adds an entry, whereas a repeated value option keeps only the last; without a
      // following argument it is ignored.
      if (hasNext) options.debugDrop.push_back(arguments[++i]);
      continue;
    }
    bool matched = false;
    for (const auto& option : kFlagOptions) {
      // Names must match whole, so "--no-open=1" is passed over like any unknown argument.
      if (argument == option.name) {
        options.*(option.field) = true;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    for (const auto& option : kValueOptions) {
      if (argument == option.name) {
        // Given last, a value option has no value: the field becomes absent again.
        if (hasNext) {
          // The next argument is taken as it is, even if it looks like an option: "--data-dir
          // --no-open" sets dataDir to "--no-open" and leaves noOpen alone.
          options.*(option.field) = arguments[++i];
        } else {
          options.*(option.field) = std::nullopt;
        }
        break;
      }
    }
  }
  return options;
}

AppModeKind AppMode::fromInfoValue(const std::optional<std::string>& qvMode) {
  // Only the exact text "prod" selects prod; an absent value or "PROD" gives dev.
  return qvMode && *qvMode == "prod" ? AppModeKind::prod : AppModeKind::dev;
}

AppModeKind AppMode::current() {
  std::function<std::optional<std::string>()> reader;
  {
    // The reader is copied under the lock and called outside it, so a reader that calls back into
    // AppMode does not deadlock on this mutex.
    std::lock_guard lock(gInfoReaderMutex);
    reader = infoReader();
  }
  return fromInfoValue(reader ? reader() : std::nullopt);
}

std::string_view AppMode::text(AppModeKind mode) { return mode == AppModeKind::prod ? "prod" : "dev"; }

void AppMode::setInfoReader(std::function<std::optional<std::string>()> reader) {
  std::lock_guard lock(gInfoReaderMutex);
  infoReader() = std::move(reader);
}

namespace env {

std::optional<std::string> syncHelperPath(const std::string& bundlePath) {
  std::string path = bundlePath + "/Contents/Helpers/quorvel-sync";
  struct stat info {};
  // A directory can pass the X_OK check as well, so the regular-file test is needed; stat follows
  // symbolic links, so a link to the program counts.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::access(path.c_str(), X_OK) != 0) return std::nullopt;
  return path;
}

std::optional<std::string> computerName(std::optional<std::string> raw) {
  if (!raw) return std::nullopt;
  // The view trims without copying; "  Studio " gives "Studio", and text of blanks alone gives
  // nothing.
  std::string_view text(*raw);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace env
}  // namespace quorvel_app
