#pragma once
// A launcher that records what the app shell asked of it, one line per call ("show sound", "show query 音乐", …).

#include <string>
#include <vector>

#include "quorvel_app/shell/launcher_port.hpp"

namespace quorvel_app::testing {

class FakeLauncherPort : public LauncherPort {
 public:
  using LauncherPort::show;  // keeps the deleted show(const char*) visible
  void show(bool playSound) override {
    visible = true;
    calls.push_back(playSound ? "show sound" : "show silent");
  }
  void show(const std::string& query) override {
    visible = true;
    calls.push_back("show query " + query);
  }
  void hide(bool playSound) override {
    visible = false;
    calls.push_back(playSound ? "hide sound" : "hide silent");
  }
  bool isVisible() const override { return visible; }
  void refreshResults() override { calls.push_back("refresh"); }
  void applyAppearance() override { calls.push_back("appearance"); }
  void showInfo(const std::string& message) override { calls.push_back("info " + message); }
  void setCommandsUnavailable(bool unavailable) override {
    commandsUnavailable = unavailable;
    calls.push_back(unavailable ? "unavailable" : "available");
  }
  void clearUnavailableNotice() override { calls.push_back("clear notice"); }
  void warmUp() override { calls.push_back("warm up"); }

  bool visible = false;
  bool commandsUnavailable = false;
  std::vector<std::string> calls;
};

}  // namespace quorvel_app::testing
