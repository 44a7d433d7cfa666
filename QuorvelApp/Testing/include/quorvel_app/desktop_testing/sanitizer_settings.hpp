#pragma once

#include <string>
#include <vector>

namespace quorvel_app::desktop_testing {

// `environment` with this process's sanitizer settings added, so that a sanitizer build of the program runs as
// strictly as its test, with the leaks the desktop's own libraries keep until exit set aside.
std::vector<std::string> withSanitizerSettings(std::vector<std::string> environment);

}  // namespace quorvel_app::desktop_testing
