#pragma once
// Asking the user for one file, folder or application. The views implement it with the desktop's open dialog;
// tests answer it through a fake.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_app::manager {

struct FilePickerOptions {
  bool files = true;
  bool directories = false;
  bool packagesAsDirectories = false;
  std::vector<std::string> types;  // content types; empty means any
  std::optional<std::string> directory;

  // Files of the application type only, starting in the applications folder.
  static const FilePickerOptions& applications();
  friend bool operator==(const FilePickerOptions&, const FilePickerOptions&) = default;
};

inline constexpr const char* applicationContentType = "application";

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // Returns at once; `completion` later receives the chosen item's path on the main thread, at most once, and
  // never when the user cancels.
  virtual void pick(const FilePickerOptions& options, std::function<void(const std::string& path)> completion) = 0;
};

}  // namespace quorvel_app::manager
