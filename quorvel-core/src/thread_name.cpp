#include "quorvel_core/thread_name.hpp"

#include <pthread.h>

namespace quorvel_core {
namespace {

std::string& full_name() {
  thread_local std::string name;
  return name;
}

// Cuts at a UTF-8 character boundary so that the kernel name stays valid text.
std::string kernel_name(std::string_view name) {
  if (name.size() <= kernel_thread_name_limit) return std::string(name);
  std::size_t end = kernel_thread_name_limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

}  // namespace

void set_current_thread_name(std::string_view name) {
  full_name() = std::string(name);
  pthread_setname_np(pthread_self(), kernel_name(name).c_str());
}

const std::string& current_thread_name() { return full_name(); }

}  // namespace quorvel_core
