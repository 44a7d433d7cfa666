/*
 * Gives each test its own folders and an engine driven through the C interface. ok() and error()
 * go through call() and call_text() to take(), which copies the returned text and frees it; events
 * come the other way, from the engine through deliver() into a locked list. open() has to come
 * before any call. TearDown closes the engine while events and home still exist, since the engine
 * holds a pointer to events.
 */
#include "support/engine_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace quorvel_test {

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
  // holds the real path.
  std::string pattern = (fs::temp_directory_path() / "qv-ffi-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Gives the owner access back in case a test took it from the top folder. The error_code forms
  // keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty text.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates missing parent folders and replaces old content. The stream closes on return, so the
// text can be read at once.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// name and bundle_id go into the XML unescaped, so they must not contain & or <.
void make_app(const fs::path& folder, const std::string& name, const std::string& bundle_id) {
  write_text(folder / (name + ".app") / "Contents/Info.plist",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
             "<key>CFBundleIdentifier</key><string>" +
                 bundle_id +
                 "</string>"
                 "<key>CFBundleName</key><string>" +
                 name +
                 "</string>"
                 "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>");
}

// ctx is the Events pointer passed to qv_engine_open. The text is copied under the lock, and
// waiters are woken after it is released so they can take it at once.
void Events::deliver(void* ctx, const char* text) {
  auto* self = static_cast<Events*>(ctx);
  {
    std::lock_guard lock(self->mutex_);
    self->texts_.emplace_back(text);
  }
  self->arrived_.notify_all();
}

// Returns a copy, so callers can parse it without holding up delivery.
std::vector<std::string> Events::texts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

std::vector<Json> Events::of_type(const std::string& type) const {
  std::vector<Json> out;
  for (const auto& text : texts()) {
    // With exceptions off, bad text gives a discarded value, which is no object and is skipped.
    auto parsed = Json::parse(text, nullptr, false);
    if (parsed.is_object() && parsed.value("type", "") == type) out.push_back(parsed);
  }
  return out;
}

// Counts matching events since the test began, not since this call, and returns false after 20
// seconds. The predicate runs with the lock held, so it reads texts_ directly; texts() would lock
// the same mutex twice.
bool Events::wait_for(const std::string& type, std::size_t count) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::seconds(20), [&] {
    std::size_t seen = 0;
    for (const auto& text : texts_) {
      auto parsed = Json::parse(text, nullptr, false);
      if (parsed.is_object() && parsed.value("type", "") == type) ++seen;
    }
    return seen >= count;
  });
}

std::string take(char* text) {
  EXPECT_NE(text, nullptr);
  std::string out = text ? text : "";
  qv_string_free(text);
  return out;
}

// data_dir is only named here, so a test can still change it or put files there before open().
void EngineTest::SetUp() {
  ::setenv("HOME", home.path().c_str(), 1);
  data_dir = home / "data";
  resources = home / "resources";
  fs::create_directories(resources);
  fs::copy_file(fs::path(QUORVEL_SOURCE_DIR) / "resources/system-items.json", resources / "system-items.json");
}

void EngineTest::TearDown() { close(); }

// Each key in `extra` replaces the whole default value. The empty roots_override keeps the
// machine's own application folders out of the scan.
Json EngineTest::config(const Json& extra) const {
  Json c = {{"mode", "dev"},
            {"data_dir", data_dir.string()},
            {"resources_dir", resources.string()},
            {"no_open", true},
            {"roots_override", Json::array()}};
  for (const auto& [key, value] : extra.items()) c[key] = value;
  return c;
}

void EngineTest::open(const Json& extra) {
  char* err = nullptr;
  handle = qv_engine_open(config(extra).dump().c_str(), &Events::deliver, &events, &err);
  ASSERT_NE(handle, nullptr) << (err ? err : "");
  EXPECT_EQ(err, nullptr);
}

// Retries with a new engine until the library is ok. After 20 seconds it returns with the last one
// still open, and later checks show the state.
void EngineTest::reopen(const Json& extra) {
  close();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    open(extra);
    if (ok("engine.info")["commands_status"] == "ok" || std::chrono::steady_clock::now() > deadline) return;
    close();
    std::this_thread::yield();
  }
}

// Clearing handle keeps TearDown from closing the same engine again after a test has closed it.
void EngineTest::close() {
  qv_engine_close(handle);
  handle = nullptr;
}

std::string EngineTest::call_text(const std::string& method, const std::string& params) {
  return take(qv_call(handle, method.c_str(), params.c_str()));
}

Json EngineTest::call(const std::string& method, const Json& params) {
  return Json::parse(call_text(method, params.dump()));
}

Json EngineTest::ok(const std::string& method, const Json& params) {
  Json reply = call(method, params);
  EXPECT_EQ(reply["ok"], true) << method << " " << reply.dump();
  // A reply without data yields null here instead of throwing.
  return reply.value("data", Json());
}

Json EngineTest::error(const std::string& method, const Json& params) {
  Json reply = call(method, params);
  EXPECT_EQ(reply["ok"], false) << method << " " << reply.dump();
  return reply.value("error", Json());
}

// Search results come as bare JSON without the ok/data envelope, so ok() does not fit them.
Json EngineTest::search(const std::string& query, std::uint32_t limit) {
  return Json::parse(take(qv_search(handle, query.c_str(), limit)));
}

}  // namespace quorvel_test
