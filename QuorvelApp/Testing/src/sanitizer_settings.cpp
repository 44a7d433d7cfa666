/*
 * Adds the test program's own sanitizer options to the environment meant for another program.
 */
#include "quorvel_app/desktop_testing/sanitizer_settings.hpp"

#include <cstdlib>

namespace quorvel_app::desktop_testing {

std::vector<std::string> withSanitizerSettings(std::vector<std::string> environment) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  const char* leakOptions = std::getenv("LSAN_OPTIONS");
  // LSAN_OPTIONS is added even when unset here. Options are joined by a colon: "verbosity=1"
  // becomes "verbosity=1:suppressions=" and the path.
  environment.push_back(std::string("LSAN_OPTIONS=") + (leakOptions ? std::string(leakOptions) + ":" : std::string()) +
                        "suppressions=" QUORVEL_LSAN_SUPPRESSIONS);
  return environment;
}

}  // namespace quorvel_app::desktop_testing
