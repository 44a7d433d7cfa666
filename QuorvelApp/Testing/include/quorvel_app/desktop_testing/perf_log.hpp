#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quorvel_app::desktop_testing {

// How many records of `event` the program's performance log (--perf-log) holds so far.
std::size_t perfRecords(const std::filesystem::path& perf, const std::string& event);

}  // namespace quorvel_app::desktop_testing
