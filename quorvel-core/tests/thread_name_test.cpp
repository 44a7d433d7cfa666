/*
 * Checks that a thread's full name is kept while the kernel holds a cut one; each test names a
 * thread of its own, leaving the test runner's name alone, and joins it before reading the
 * results.
 */
#include "quorvel_core/thread_name.hpp"

#include <pthread.h>

#include <thread>

#include <gtest/gtest.h>

namespace quorvel_core {
namespace {

std::string kernel_name() {
  char buffer[32] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

TEST(ThreadName, KernelGetsFifteenBytesAndFullNameIsKept) {
  std::string full, kernel;
  std::thread([&] {
    set_current_thread_name("quorvel-import-preview");
    full = current_thread_name();
    kernel = kernel_name();
  }).join();
  EXPECT_EQ(full, "quorvel-import-preview");
  // "quorvel-import-" is exactly 15 bytes.
  EXPECT_EQ(kernel, "quorvel-import-");
}

TEST(ThreadName, ShortNamesPassUnchanged) {
  std::string kernel;
  std::thread([&] {
    set_current_thread_name("quorvel-store");
    kernel = kernel_name();
  }).join();
  EXPECT_EQ(kernel, "quorvel-store");
}

}  // namespace
}  // namespace quorvel_core
