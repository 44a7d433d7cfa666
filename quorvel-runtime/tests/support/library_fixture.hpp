#pragma once
// What the library service tests share: a temporary data folder, commands to store, a gate that holds
// the writer thread between requests, and a log that keeps what the writer reported.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_runtime/service.hpp"

namespace quorvel_runtime::testing {

// A fresh folder under `base` (the system's temporary folder by default), removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

quorvel_core::Command new_command(std::string_view alias, std::string_view title = "标题",
                                  std::string_view target = "/Applications/Example.app");

// Holds the writer before each request while closed, and counts the requests that reached it.
class WriterGate {
 public:
  std::function<void()> hook();
  void close();
  void open();
  // Blocks until `count` requests in all have reached the gate.
  void wait_for_arrivals(std::size_t count);
  std::size_t arrivals() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    std::size_t arrivals = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Lines the writer logged, readable from the test thread.
class CapturedLog {
 public:
  std::function<void(std::string_view)> sink();
  std::vector<std::string> lines() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Drops the service and waits until its writer has closed the database.
void close_service(std::optional<Service>& service);

// Backup file names in data_dir/backups that start with `prefix`, sorted.
std::vector<std::string> backups_named(const std::filesystem::path& data_dir, std::string_view prefix);

}  // namespace quorvel_runtime::testing
