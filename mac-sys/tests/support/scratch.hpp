#pragma once
// A private folder per test, removed afterwards, and the small shell scripts that stand in for system tools.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel_mac_sys::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes an executable /bin/sh script with `body` after the interpreter line.
std::filesystem::path write_script(const std::filesystem::path& path, std::string_view body);

std::string read_file(const std::filesystem::path& path);

// Waits (checking every few milliseconds) until `done` holds or `limit` passes; the final answer of `done`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace quorvel_mac_sys::testing
