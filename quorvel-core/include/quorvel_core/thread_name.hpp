#pragma once
// Threads carry their given names. Linux keeps only 15 bytes of a thread's name, so the kernel gets the first 15
// and the full name stays readable here for logs and tests.

#include <string>
#include <string_view>

namespace quorvel_core {

inline constexpr std::size_t kernel_thread_name_limit = 15;

// Names the calling thread.
void set_current_thread_name(std::string_view name);

// The full name given to the calling thread, or empty when it was never named.
const std::string& current_thread_name();

}  // namespace quorvel_core
