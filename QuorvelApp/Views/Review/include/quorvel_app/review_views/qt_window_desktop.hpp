#pragma once
// The windows' desktop over Qt: file dialogs, the file manager through QDesktopServices, the
// clipboard. `revealFolder` opens the parent folder (freedesktop file managers show it there).

#include "quorvel_app/review/desktop.hpp"

namespace quorvel_app::review_views {

class QtWindowDesktop final : public Desktop {
public:
    std::optional<std::string> chooseImportFile() override;
    std::optional<std::string> chooseFolder(const std::string& message) override;
    std::optional<std::string> chooseApplication() override;
    void revealFolder(const std::string& path) override;
    void openFolder(const std::string& path) override;
    bool openUrl(const std::string& url) override;
    void copyText(const std::string& text) override;
};

}  // namespace quorvel_app::review_views
