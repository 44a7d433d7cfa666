#pragma once
// The file picker over the desktop's open dialog: one item, a sheet-like window modal to the active window when
// there is one (and it shows no other dialog), otherwise a window of its own; it never blocks the event loop.

#include <QString>

#include "quorvel_app/manager/file_picker.hpp"

namespace quorvel_app::manager_views {

class DialogFilePicker : public manager::FilePicker {
 public:
  void pick(const manager::FilePickerOptions& options,
            std::function<void(const std::string& path)> completion) override;
};

// Where the dialog starts: the options' folder when it exists, else the home folder.
QString startFolder(const manager::FilePickerOptions& options);

}  // namespace quorvel_app::manager_views
