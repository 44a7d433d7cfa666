#pragma once
// The launcher's running-application tracker on Linux: the desktop cannot name running applications by bundle
// identifier, so the applications the launcher has shown are matched against the process table (an executable
// inside a bundle folder counts as that application running).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quorvel_app/kit/running_apps.hpp"
#include "quorvel_app/launcher/ports.hpp"
#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app::launcher_views {

class ShownAppsRunning : public launcher::RunningApps {
 public:
  // The most applications remembered; the oldest half is forgotten past it.
  static constexpr std::size_t kRememberedApps = 2048;

  ShownAppsRunning(std::unique_ptr<kit::ProcessTable> processes, Timers& timers);

  void start() override;
  bool isRunning(const std::string& bundleId) const override;
  void quit(const std::string& itemKey) override;
  void setOnChange(std::function<void()> onChange) override;
  void noteItems(const std::vector<Item>& items) override;

 private:
  std::vector<kit::CatalogApp> catalog() const;

  std::map<std::string, std::string> shown_;    // bundle identifier -> bundle path
  std::map<std::string, std::uint64_t> noted_;  // bundle identifier -> when it was last shown
  std::uint64_t counter_ = 0;
  kit::RunningApps tracker_;
};

}  // namespace quorvel_app::launcher_views
