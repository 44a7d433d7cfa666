#pragma once
// Whether a helper the tests started has ended: gone, or only a zombie left for whoever adopted it.

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <string>

inline bool process_gone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return true;
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'Z';
}
