#include "plist/plist_read.hpp"

#include <malloc.h>

#include <cstdint>
#include <string>

#include "engine/file_read.hpp"

namespace quorvel_mac_core::plist {
namespace {

// Far above what an ordinary bundle's lists expand to, so a scan pays for handing memory back only after a
// list that took megabytes.
constexpr Expansion kLarge{10'000, 1 << 20};

}  // namespace

void Free::operator()(plist_t p) const {
  plist_free(p);
  if (large) malloc_trim(0);
}

Plist parse(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > max_bytes) return nullptr;
  // libplist's own test chooses its binary reader; everything else goes to its XML reader.
  const bool binary = plist_is_binary(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0;
  const Budget budget;
  const auto expansion = binary ? binary_shape_within(bytes, budget) : xml_shape_within(bytes, budget);
  if (!expansion) return nullptr;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  const bool large = expansion->nodes >= kLarge.nodes || expansion->string_bytes >= kLarge.string_bytes;
  return Plist(root, Free{large});
}

Plist read(const std::filesystem::path& path) {
  std::string bytes;
  if (files::read_file(path, bytes, max_bytes) != files::ReadOutcome::ok) return nullptr;
  return parse(bytes);
}

}  // namespace quorvel_mac_core::plist
