// The files that carry typed text to a shortcut. They hold what the user typed, so they live in a folder only
// this user can enter, are removed a minute after the launch, all at once when the engine closes, and a run that
// ended without closing has its leftovers removed at the next open.

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include <quorvel_core/thread_name.hpp>
#include <quorvel_mac_sys/paths.hpp>
#include <quorvel_mac_sys/platform.hpp>

#include "launch/launch.hpp"

namespace quorvel_mac_core::launch {
namespace {

namespace fs = std::filesystem;
namespace sys = quorvel_mac_sys;

constexpr int kInputFileAttempts = 8;

std::uint64_t random_word() {
  std::uint64_t word = 0;
  if (::getrandom(&word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) {
    word =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
  }
  return word;
}

std::string hex16(std::uint64_t word) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, word >>= 4) out[static_cast<std::size_t>(i)] = digits[word & 0xF];
  return out;
}

// The input files whose delayed clean-up has not run yet. Never destroyed, so a clean-up thread still sleeping
// when the process exits finds it intact.
struct Pending {
  std::mutex mutex;
  std::set<fs::path> files;
};
Pending& pending() {
  static auto* state = new Pending();
  return *state;
}

// The folder made when missing; an existing one must be a real folder of this user that nobody else can enter.
bool private_folder_ready(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

void remove_now(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace

fs::path shortcut_input_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return fs::path(runtime) / "quorvel-shortcut-input";
  return sys::temporary_folder() / ("quorvel-shortcut-input-" + std::to_string(::getuid()));
}

// A new file only this user can read, under a name nobody can guess or plant in advance.
std::optional<fs::path> write_shortcut_input(const std::string& input) {
  const fs::path folder = shortcut_input_folder();
  if (!private_folder_ready(folder)) return std::nullopt;
  for (int attempt = 0; attempt < kInputFileAttempts; ++attempt) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    const std::string name = std::string(kShortcutInputPrefix) + std::to_string(::getpid()) + "-" + std::to_string(ns) +
                             "-" + hex16(random_word()) + ".txt";
    const fs::path path = folder / name;
    auto written = sys::write_new_private_file(path, input, 0600);
    if (written) return path;
    if (written.error() != std::errc::file_exists) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<fs::path> shortcut_input_of(const LaunchPlan& plan) {
  const auto* spawn = std::get_if<sys::SpawnPlan>(&plan);
  if (!spawn || !sys::same_path(spawn->program, fs::path(kShortcutsTool))) return std::nullopt;
  for (std::size_t i = 0; i < spawn->args.size(); ++i) {
    if (spawn->args[i] != "-i") continue;
    if (i + 1 >= spawn->args.size()) return std::nullopt;
    const fs::path file(spawn->args[i + 1]);
    if (!sys::same_path(file.parent_path(), shortcut_input_folder())) return std::nullopt;
    if (!file.filename().native().starts_with(kShortcutInputPrefix)) return std::nullopt;
    return file;
  }
  return std::nullopt;
}

void schedule_input_cleanup(const LaunchPlan& plan, std::chrono::milliseconds delay) {
  auto file = shortcut_input_of(plan);
  if (!file) return;
  {
    std::lock_guard lock(pending().mutex);
    pending().files.insert(*file);
  }
  try {
    std::thread([file = std::move(*file), delay] {
      quorvel_core::set_current_thread_name("quorvel-shortcut-input");
      std::this_thread::sleep_for(delay);
      std::lock_guard lock(pending().mutex);
      // Already gone when the engine closed meanwhile.
      if (pending().files.erase(file) != 0) remove_now(file);
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the file waits for engine close or the next open; the launch itself is unaffected.
  }
}

void remove_pending_inputs() {
  std::lock_guard lock(pending().mutex);
  for (const fs::path& file : pending().files) remove_now(file);
  pending().files.clear();
}

void remove_stale_inputs(std::chrono::seconds age) {
  const fs::path folder = shortcut_input_folder();
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  const auto cutoff = fs::file_time_type::clock::now() - age;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().native().starts_with(kShortcutInputPrefix)) continue;
    std::error_code status_error;
    if (!it->is_regular_file(status_error) || status_error) continue;
    const auto modified = it->last_write_time(status_error);
    if (!status_error && modified < cutoff) remove_now(it->path());
  }
}

}  // namespace quorvel_mac_core::launch
