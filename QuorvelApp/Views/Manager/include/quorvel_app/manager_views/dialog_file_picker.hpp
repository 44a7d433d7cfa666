#pragma once
// The file picker over the desktop's open dialog: one item, a sheet-like window modal to the active window when
// there is one (and it shows no other dialog), otherwise a window of its own; it never blocks the event loop.
//
// The open dialog of this desktop enters a folder where the options let the user choose it, and forgets a typed
// name that does not exist; the picker decides itself what its "选择" button does with the item (see `pickVerdict`):
// a folder is chosen where folders may be, an application bundle (a folder ending in ".app") is chosen as one item
// unless packages are browsed, and a name that is not there is answered with a message while the dialog stays.
// Its title, buttons and messages are its own; its fields keep the labels of Qt's own dialogs, as every other file
// dialog of the app shows them. A pick of applications offers the application folders that exist, each once.

#include <filesystem>
#include <vector>

#include <QString>

#include "quorvel_app/manager/file_picker.hpp"

class QFileInfo;

namespace quorvel_app::manager_views {

class DialogFilePicker : public manager::FilePicker {
 public:
  // `applicationFolders`: where applications are installed; a pick of applications starts in the first that exists
  // and lists those that exist in the dialog's sidebar.
  explicit DialogFilePicker(std::vector<std::filesystem::path> applicationFolders = {})
      : applicationFolders_(std::move(applicationFolders)) {}
  void pick(const manager::FilePickerOptions& options,
            std::function<void(const std::string& path)> completion) override;

 private:
  std::vector<std::filesystem::path> applicationFolders_;
};

// What "选择" does with the item in the dialog.
enum class PickVerdict {
  choose,          // hand it to the completion and close
  enter,           // show the folder's content
  missing,         // nothing by that name: say so, stay
  notApplication,  // applications are asked for: say so, stay
  notFolder,       // only folders may be chosen: say so, stay
};
PickVerdict pickVerdict(const manager::FilePickerOptions& options, const QFileInfo& item);

// Where the dialog starts: for applications the first of `applicationFolders` that exists, else the options' folder
// when it exists, else the home folder.
QString startFolder(const manager::FilePickerOptions& options,
                    const std::vector<std::filesystem::path>& applicationFolders);

}  // namespace quorvel_app::manager_views
