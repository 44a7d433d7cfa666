#pragma once
// Starting at login through an XDG autostart entry ($XDG_CONFIG_HOME/autostart/<name>.desktop). Linux knows no
// approval step, so the status is only enabled or not registered.

#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/shell/login_item.hpp"

namespace quorvel_app::platform {

class XdgLoginItem final : public LoginItem {
 public:
  // `entryPath`: the autostart file; `command`: the program and its arguments. With `refusal` the entry is not
  // this instance's to change (it runs on another data folder than the one the entry starts): setEnabled leaves
  // the file alone and answers that text.
  XdgLoginItem(std::string entryPath, std::string appName, std::vector<std::string> command,
               std::optional<std::string> refusal = std::nullopt);

  LoginItemStatus status() const override;
  std::expected<void, std::string> setEnabled(bool enabled) override;

  // "<config home>/autostart/quorvel.desktop" ("quorvel-dev.desktop" in the development mode).
  static std::string defaultEntryPath(bool devMode);

 private:
  std::string entryPath_;
  std::string appName_;
  std::vector<std::string> command_;
  std::optional<std::string> refusal_;
};

}  // namespace quorvel_app::platform
