// A request line's secret is never left in memory that the reader frees: every block given back while a line is
// decoded is searched for it. The test program replaces the global allocation functions to see those blocks.

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "quorvel_sync/ipc/frame.hpp"

namespace {

constexpr const char* marker = "pw-7Hq2-secret-marker-Zx9";
std::atomic<bool> watching{false};
std::atomic<int> leaks{0};

void check_freed(void* block) {
  if (block == nullptr || !watching.load()) return;
  const std::size_t size = ::malloc_usable_size(block);
  if (::memmem(block, size, marker, std::strlen(marker)) != nullptr) ++leaks;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  check_freed(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  check_freed(block);
  std::free(block);
}

namespace quorvel_sync::ipc {
namespace {

TEST(RequestSecrets, TheReaderFreesNoBlockHoldingThePassword) {
  const std::string password = std::string(marker) + std::string(200, 'p');
  for (const std::string& line :
       {R"({"id":5,"op":"auth.password","args":{"email":"a@b.c","password":")" + password + "\"}}\n",
        R"([6,"keys.unlock",{"recoveryKey":")" + password + "\"}]\n"}) {
    leaks = 0;
    watching = true;
    auto request = decode_request_line(line);
    watching = false;
    ASSERT_TRUE(request.has_value()) << request.error();
    EXPECT_EQ(leaks.load(), 0) << line.substr(0, 40);
  }
}

}  // namespace
}  // namespace quorvel_sync::ipc
