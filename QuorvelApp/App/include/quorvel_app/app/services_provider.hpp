#pragma once
// The Services entry "add to Quorvel": the selected files and folders of another program go to the import review.
// Linux desktops have no Services menu, so nothing calls it from outside yet; the rule stays the app's own.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/shell/app_log.hpp"

namespace quorvel_app::app {

// What a Services request carries: the file URLs' paths, the old file-name list, and how many types it offered.
struct ServicesPasteboard {
  std::vector<std::string> filePaths;
  std::optional<std::vector<std::string>> filenames;
  int typeCount = 0;
};

class ServicesProvider {
 public:
  explicit ServicesProvider(AppLog& log) : log_(log) {}

  // Takes the paths and hands them to `open`; answers the error text for the requester, if any.
  std::optional<std::string> addToQuorvel(const ServicesPasteboard& pasteboard);

  // Set by start-up: opens the review; answers an error message.
  std::function<std::optional<std::string>(const std::vector<std::string>&)> open;

 private:
  AppLog& log_;
};

}  // namespace quorvel_app::app
