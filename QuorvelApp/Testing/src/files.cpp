/*
 * Reads whole text files and searches them; a file that cannot be opened reads as "", the same as
 * an empty one.
 */
#include "quorvel_app/desktop_testing/files.hpp"

#include <fstream>
#include <sstream>

namespace quorvel_app::desktop_testing {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool fileHas(const std::filesystem::path& path, const std::string& text) {
  return readFile(path).find(text) != std::string::npos;
}

std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  // Steps on by one character, so overlaps count: "aa" occurs twice in "aaa".
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace quorvel_app::desktop_testing
