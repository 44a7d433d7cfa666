/*
 * Lets a test play the user without any real window: it sets the choice fields first, runs the
 * code, then reads the recorded calls. Callbacks run before the method returns, so there is
 * nothing to wait for. An unset choice acts as a cancelled panel.
 */
#pragma once
// A desktop for tests: answers scripted choices and records what it was asked to show.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/review/desktop.hpp"

namespace quorvel_app::testing_support {

class FakeDesktop : public Desktop {
 public:
  std::optional<std::string> chooseImportFile() override {
    ++importPanels;
    return importChoice;
  }
  std::optional<std::string> chooseFolder(const std::string& message) override {
    folderMessages.push_back(message);
    return folderChoice;
  }
  // Without a choice the callback is never called, so a test can check that cancelling changes
  // nothing.
  void chooseApplication(std::function<void(const std::string&)> chosen) override {
    if (applicationChoice) chosen(*applicationChoice);
  }
  void revealFolder(const std::string& path) override { revealed.push_back(path); }
  void openFolder(const std::string& path, std::function<void(bool)> done) override {
    opened.push_back(path);
    // Set folderOpens to false to exercise the failure path; the request is recorded either way.
    done(folderOpens);
  }
  // Reports success for any address, and the test checks urls for what was asked.
  bool openUrl(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  void copyText(const std::string& text) override { copied.push_back(text); }

  std::optional<std::string> importChoice;
  std::optional<std::string> folderChoice;
  std::optional<std::string> applicationChoice;
  bool folderOpens = true;
  int importPanels = 0;
  std::vector<std::string> folderMessages, revealed, opened, urls, copied;
};

}  // namespace quorvel_app::testing_support
