#include "quorvel_app/platform/url_handler_entry.hpp"

#include "quorvel_app/platform/desktop_entry.hpp"

namespace quorvel_app::platform {

std::string UrlHandlerEntry::text() const {
  DesktopEntry entry{.name = appName, .exec = {executable}, .execFieldCode = "%u",
                     .mimeType = "x-scheme-handler/" + scheme + ";", .noDisplay = true};
  if (dataDir) {
    entry.exec.push_back("--data-dir");
    entry.exec.push_back(*dataDir);
  }
  return entry.text();
}

std::expected<void, std::string> UrlHandlerEntry::install(const std::optional<std::string>& applicationsFolder) const {
  const std::string folder = applicationsFolder ? *applicationsFolder : xdgDataHome() + "/applications";
  return writeDesktopFile(folder + "/" + fileName(), text());
}

}  // namespace quorvel_app::platform
