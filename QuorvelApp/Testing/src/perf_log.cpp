/*
 * Counts the records of one event in a perf log. "event" has to be the record's first key, and the
 * closing quote keeps "open" from matching "open_done".
 */
#include "quorvel_app/desktop_testing/perf_log.hpp"

#include "quorvel_app/desktop_testing/files.hpp"

namespace quorvel_app::desktop_testing {

std::size_t perfRecords(const std::filesystem::path& perf, const std::string& event) {
  return occurrences(readFile(perf), "{\"event\":\"" + event + "\"");
}

}  // namespace quorvel_app::desktop_testing
