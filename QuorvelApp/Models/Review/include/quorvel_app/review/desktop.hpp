#pragma once
// What the windows ask of the desktop: modal choosers and the file manager. The views implement it
// over Qt (QFileDialog, QDesktopServices); tests use a fake that records the requests.

#include <functional>
#include <optional>
#include <string>

namespace quorvel_app {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // One export file (commands.json or a .db copy); nothing when cancelled.
  virtual std::optional<std::string> chooseImportFile() = 0;
  // One folder, with the panel's message; nothing when cancelled.
  virtual std::optional<std::string> chooseFolder(const std::string& message) = 0;
  // One application the build can open; returns at once, and `chosen` later receives its path on the main
  // thread, never when the user cancels.
  virtual void chooseApplication(std::function<void(const std::string& path)> chosen) = 0;
  // Shows a folder selected in its parent folder's window.
  virtual void revealFolder(const std::string& path) = 0;
  // Opens a folder in the file manager; returns at once, and `done` later learns on the main thread whether the
  // desktop opened it.
  virtual void openFolder(const std::string& path, std::function<void(bool opened)> done) = 0;
  // Opens a link; true when the desktop took it.
  virtual bool openUrl(const std::string& url) = 0;
  // Puts plain text on the clipboard.
  virtual void copyText(const std::string& text) = 0;
};

}  // namespace quorvel_app
