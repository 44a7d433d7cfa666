#pragma once
// The windows' desktop over Qt: file dialogs, the file manager (xdg-open, which tells whether it opened the
// folder), the clipboard. `revealFolder` opens the parent folder (freedesktop file managers show it there).

#include <functional>

#include "quorvel_app/review/desktop.hpp"

namespace quorvel_app::review_views {

// Shows the application picker and hands the chosen application's path on; the app gives the editors' picker.
using ApplicationChooser = std::function<void(std::function<void(const std::string& path)> chosen)>;

class QtWindowDesktop final : public Desktop {
 public:
  explicit QtWindowDesktop(ApplicationChooser chooseApplication);

  std::optional<std::string> chooseImportFile() override;
  std::optional<std::string> chooseFolder(const std::string& message) override;
  void chooseApplication(std::function<void(const std::string& path)> chosen) override;
  void revealFolder(const std::string& path) override;
  void openFolder(const std::string& path, std::function<void(bool opened)> done) override;
  bool openUrl(const std::string& url) override;
  void copyText(const std::string& text) override;

 private:
  ApplicationChooser chooseApplication_;
};

}  // namespace quorvel_app::review_views
