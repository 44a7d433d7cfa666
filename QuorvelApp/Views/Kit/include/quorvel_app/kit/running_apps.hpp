#pragma once
// The bundle identifiers of running applications, for the launcher's running dots and its quit action. On Linux
// a process counts as a catalogue application when its executable lies inside that application's bundle folder.
// Main thread only. Plain C++: the process table and the catalogue come through small interfaces.

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app::kit {

struct RunningProcess {
  int pid = 0;
  std::string executable;  // resolved /proc/<pid>/exe
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  virtual std::vector<RunningProcess> list() = 0;
  // The polite quit (SIGTERM).
  virtual void terminate(int pid) = 0;
};

// /proc/*/exe of the processes this user may read.
std::unique_ptr<ProcessTable> makeProcProcessTable();

struct CatalogApp {
  std::string bundleID;
  std::string bundlePath;
};

// The bundle identifiers whose bundle folder holds a process's executable (a path below "<bundlePath>/").
std::set<std::string> matchRunning(const std::vector<RunningProcess>& processes, const std::vector<CatalogApp>& apps);

// True when the key names an application by identifier ("app:" but not "app:path:") and it is running.
bool keyIsRunning(std::string_view key, const std::set<std::string>& bundleIDs);

// How often the set is rebuilt while started: Linux sends no launch or quit notifications.
inline constexpr std::chrono::milliseconds runningAppsPollInterval{2000};

class RunningApps {
 public:
  using Catalog = std::function<std::vector<CatalogApp>()>;
  RunningApps(std::unique_ptr<ProcessTable> processes, Catalog catalog, Timers& timers);
  ~RunningApps();
  RunningApps(const RunningApps&) = delete;
  RunningApps& operator=(const RunningApps&) = delete;

  // Begins tracking (once): reads the set and polls every runningAppsPollInterval.
  void start();
  bool started() const { return started_; }
  const std::set<std::string>& bundleIDs() const { return bundleIDs_; }
  // Called after a rebuild that changed the set.
  std::function<void()> onChange;

  // Rebuilds the set now (after a launch, say); onChange when it changed.
  void refresh();
  // Starts tracking and answers the running rule for the key.
  bool isRunning(std::string_view key);
  // Asks every running process of the key's application to quit; other keys are ignored.
  void quit(std::string_view key);

 private:
  void schedulePoll();

  std::unique_ptr<ProcessTable> processes_;
  Catalog catalog_;
  Timers& timers_;
  std::set<std::string> bundleIDs_;
  bool started_ = false;
  TimerHandle poll_;
};

}  // namespace quorvel_app::kit
