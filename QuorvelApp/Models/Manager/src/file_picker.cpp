/*
 * Provides one shared preset for choosing applications, built on first use, in which a bundle
 * counts as a file.
 */
#include "quorvel_app/manager/file_picker.hpp"

namespace quorvel_app::manager {

const FilePickerOptions& FilePickerOptions::applications() {
  static const FilePickerOptions preset{
      .files = true,
      .directories = false,
      .packagesAsDirectories = false,
      .types = {applicationContentType},
      .directory = std::string("/Applications"),
  };
  return preset;
}

}  // namespace quorvel_app::manager
