#include "quorvel_mac_core/plist_read.hpp"

#include <cstdint>
#include <string>

#include "quorvel_mac_core/file_read.hpp"

namespace quorvel_mac_core::plist {

Plist parse(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > max_bytes) return nullptr;
  // libplist's own test chooses its binary reader; everything else goes to its XML reader.
  const bool binary = plist_is_binary(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0;
  if (!(binary ? binary_shape_within(bytes, max_depth) : xml_depth_within(bytes, max_depth))) return nullptr;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  return Plist(root);
}

Plist read(const std::filesystem::path& path) {
  std::string bytes;
  if (files::read_file(path, bytes, max_bytes) != files::ReadOutcome::ok) return nullptr;
  return parse(bytes);
}

}  // namespace quorvel_mac_core::plist
