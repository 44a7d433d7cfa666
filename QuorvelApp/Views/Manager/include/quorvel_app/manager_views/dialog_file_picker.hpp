#pragma once
// The file picker over the desktop's open dialog: one item, a sheet-like window modal to the active window when
// there is one (and it shows no other dialog), otherwise a window of its own; it never blocks the event loop.

#include <filesystem>
#include <vector>

#include <QString>

#include "quorvel_app/manager/file_picker.hpp"

namespace quorvel_app::manager_views {

class DialogFilePicker : public manager::FilePicker {
 public:
  // `applicationFolders`: where applications are installed; a pick of applications starts in the first that exists.
  explicit DialogFilePicker(std::vector<std::filesystem::path> applicationFolders = {})
      : applicationFolders_(std::move(applicationFolders)) {}
  void pick(const manager::FilePickerOptions& options,
            std::function<void(const std::string& path)> completion) override;

 private:
  std::vector<std::filesystem::path> applicationFolders_;
};

// Where the dialog starts: for applications the first of `applicationFolders` that exists, else the options' folder
// when it exists, else the home folder.
QString startFolder(const manager::FilePickerOptions& options,
                    const std::vector<std::filesystem::path>& applicationFolders);

}  // namespace quorvel_app::manager_views
