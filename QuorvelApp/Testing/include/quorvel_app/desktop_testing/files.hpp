#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quorvel_app::desktop_testing {

// The whole file, or an empty text when it cannot be read (yet).
std::string readFile(const std::filesystem::path& path);

bool fileHas(const std::filesystem::path& path, const std::string& text);

// How often `needle` stands in `text`, overlapping runs counted.
std::size_t occurrences(const std::string& text, const std::string& needle);

}  // namespace quorvel_app::desktop_testing
