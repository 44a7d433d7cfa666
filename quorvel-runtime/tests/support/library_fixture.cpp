/*
 * Gives the service tests a folder, a gate on the writer thread and a captured log. The gate and
 * the log each hand out a callback that holds their state by shared_ptr, so it stays valid even if
 * the object it came from is gone. A test closes the gate before it opens the service, then opens
 * the gate before it closes the service, because close_service waits for a writer that a closed
 * gate would hold forever.
 */
#include "support/library_fixture.hpp"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace quorvel_runtime::testing {

TempDir::TempDir(const std::filesystem::path& base) {
  std::string pattern = (base / "quorvel-runtime-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

quorvel_core::Command new_command(std::string_view alias, std::string_view title, std::string_view target) {
  return quorvel_core::Command::create(alias, title, target);
}

std::function<void()> WriterGate::hook() {
  return [state = state_] {
    std::unique_lock lock(state->mutex);
    // Counted before the wait, so wait_for_arrivals also sees a request that is being held.
    ++state->arrivals;
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return !state->closed; });
  };
}

void WriterGate::close() {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
}

void WriterGate::open() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = false;
  }
  state_->changed.notify_all();
}

void WriterGate::wait_for_arrivals(std::size_t count) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->arrivals >= count; });
}

std::size_t WriterGate::arrivals() const {
  std::lock_guard lock(state_->mutex);
  return state_->arrivals;
}

std::function<void(std::string_view)> CapturedLog::sink() {
  return [state = state_](std::string_view line) {
    std::lock_guard lock(state->mutex);
    state->lines.emplace_back(line);
  };
}

std::vector<std::string> CapturedLog::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

void close_service(std::optional<Service>& service) {
  if (!service) return;
  // The future has to be taken before the reset empties the optional.
  auto finished = service->writer_finished();
  service.reset();
  finished.wait();
}

std::vector<std::string> backups_named(const std::filesystem::path& data_dir, std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing backups folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(data_dir / "backups", error)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quorvel_runtime::testing
