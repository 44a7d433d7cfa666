/*
 * Turns a services request into a list of paths for the open callback; a returned text is a
 * message for the requester, and nullopt means there is none.
 */
#include "quorvel_app/app/services_provider.hpp"

#include "quorvel_app/app/app_texts.hpp"

namespace quorvel_app::app {

std::optional<std::string> ServicesProvider::addToQuorvel(const ServicesPasteboard& pasteboard) {
  std::vector<std::string> paths = pasteboard.filePaths;
  // The older list counts only when filePaths is empty; the two are not merged.
  if (paths.empty() && pasteboard.filenames) paths = *pasteboard.filenames;
  log_.info("services: " + std::to_string(paths.size()) + " items (types " + std::to_string(pasteboard.typeCount) +
            ")");
  if (paths.empty()) return std::string(texts::servicesNothingSelected);
  if (open) return open(paths);
  return std::nullopt;
}

}  // namespace quorvel_app::app
