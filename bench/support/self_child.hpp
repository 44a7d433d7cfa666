#pragma once
// Work measured in a fresh process: this benchmark program run again with one argument, so that no memory the
// benchmark freed earlier is reused and the kernel's high-water mark is the work's own.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace quorvel_bench {

// A figure of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); 0 when it is not there.
inline long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return 0;
}

// What this program, run as `name` with the one argument `arg`, writes to its standard output; aborts unless
// it exits with 0.
inline std::string output_of_self(const char* name, const std::string& arg) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl("/proc/self/exe", name, arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[128];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return text;
}

}  // namespace quorvel_bench
