/*
 * Lists processes by reading /proc and asks one to end with SIGTERM. list() pairs each numeric
 * folder's pid with the target of its "exe" link.
 */
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "quorvel_app/kit/running_apps.hpp"

namespace quorvel_app::kit {
namespace {

namespace fs = std::filesystem;

class ProcProcessTable : public ProcessTable {
 public:
  std::vector<RunningProcess> list() override {
    std::vector<RunningProcess> out;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      // Process folders have all-digit names; entries such as "self" and "meminfo" are skipped.
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      // A separate error code keeps one unreadable process from ending the outer loop.
      std::error_code readError;
      const fs::path exe = fs::read_symlink(it->path() / "exe", readError);
      // Processes of other users (and kernel threads) have no readable executable: they are skipped.
      if (readError || exe.empty()) continue;
      out.push_back({std::atoi(name.c_str()), exe.string()});
    }
    return out;
  }

  void terminate(int pid) override {
    // For kill, 0 means the caller's process group and negative values address groups or many
    // processes, so only positive pids pass.
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
};

}  // namespace

std::unique_ptr<ProcessTable> makeProcProcessTable() { return std::make_unique<ProcProcessTable>(); }

}  // namespace quorvel_app::kit
