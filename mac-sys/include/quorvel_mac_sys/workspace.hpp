#pragma once
// The desktop services a launch needs beyond running tools: opening URLs and files with their default
// application, showing a file in the file manager and finding an application by bundle identifier.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "quorvel_mac_sys/tools.hpp"

namespace quorvel_mac_sys {

enum class OpenResult {
  opened,
  malformed,     // the text is not a URL the system can make
  refused,       // a URL or a file, but nothing opened it
  tool_missing,  // the program that opens URLs and files is not installed
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual OpenResult open_url(const std::string& url) = 0;
  // `opened` when the file (or folder, or bundle) was handed to its application; never `malformed`.
  virtual OpenResult open_file(const std::filesystem::path& path) = 0;
  // `opened` when a file manager took the path (or the default application its folder); never `malformed`.
  virtual OpenResult reveal(const std::filesystem::path& path) = 0;
  virtual std::optional<std::string> app_path_for_bundle_id(const std::string& bundle_id) = 0;
};

// Bundle identifier -> path of the installed application, as the engine's catalogue knows it.
using AppPathLookup = std::function<std::optional<std::string>(const std::string& bundle_id)>;
// Application bundle -> the file name its Info.plist gives as CFBundleExecutable.
using BundleExecutable = std::function<std::optional<std::string>(const std::filesystem::path& bundle)>;

// The desktop of a Linux session: xdg-open for URLs and files (under the open tool's time rule), the
// FileManager1 service for reveal, and the engine's catalogue for bundle identifiers. An application bundle is
// opened by running its Contents/MacOS/<CFBundleExecutable>, detached; xdg-open would only show its folder.
class LinuxWorkspace final : public Workspace {
 public:
  LinuxWorkspace(PlatformTools tools, AppPathLookup lookup, BundleExecutable executable = nullptr);
  OpenResult open_url(const std::string& url) override;
  OpenResult open_file(const std::filesystem::path& path) override;
  OpenResult reveal(const std::filesystem::path& path) override;
  std::optional<std::string> app_path_for_bundle_id(const std::string& bundle_id) override;

 private:
  bool open_application(const std::filesystem::path& bundle);
  OpenResult run_xdg_open(const std::string& argument) const;

  PlatformTools tools_;
  AppPathLookup lookup_;
  BundleExecutable executable_;
};

// True for an absolute URL as RFC 3986 writes it: a scheme, then only URI characters and whole %-escapes.
bool is_absolute_url(const std::string& text);

// A URL as people write it made into one RFC 3986 accepts: non-ASCII bytes and spaces after the scheme and
// host are percent-encoded, as the platform's URL parser does; everything else (controls included) is left for
// `is_absolute_url` to judge.
std::string encode_url_text(const std::string& text);

}  // namespace quorvel_mac_sys
