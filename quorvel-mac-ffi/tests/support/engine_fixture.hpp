#pragma once
// Drives the engine only through quorvel.h, as the front end does.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel.h"

namespace quorvel_test {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// A fresh folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string read_text(const fs::path& path);
void write_text(const fs::path& path, const std::string& text);
// A minimal application bundle <name>.app in `folder` that the catalogue can read.
void make_app(const fs::path& folder, const std::string& name, const std::string& bundle_id);

// Collects the event texts the engine delivers; safe to call from any engine thread.
class Events {
 public:
  static void deliver(void* ctx, const char* text);
  std::vector<std::string> texts() const;
  std::vector<Json> of_type(const std::string& type) const;
  // Waits (bounded) until an event of that type has arrived.
  bool wait_for(const std::string& type, std::size_t count = 1) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::string> texts_;
};

// Takes the text and frees it the way the front end does.
std::string take(char* text);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The configuration for this test's folders; `extra` is merged in.
  Json config(const Json& extra = Json::object()) const;
  // Opens with the configuration; fails the test when it cannot.
  void open(const Json& extra = Json::object());
  void close();
  // Opens again on the same folders once the engine closed before has let go of them: background work that was
  // running at close may keep it alive for a moment.
  void reopen(const Json& extra = Json::object());
  std::string call_text(const std::string& method, const std::string& params = "{}");
  // The parsed envelope.
  Json call(const std::string& method, const Json& params = Json::object());
  // The data of a successful call; fails the test otherwise.
  Json ok(const std::string& method, const Json& params = Json::object());
  // The error object of a failed call; fails the test otherwise.
  Json error(const std::string& method, const Json& params = Json::object());
  Json search(const std::string& query, std::uint32_t limit = 50);

  TempDir home;
  fs::path data_dir;
  fs::path resources;
  Events events;
  void* handle = nullptr;
};

}  // namespace quorvel_test
