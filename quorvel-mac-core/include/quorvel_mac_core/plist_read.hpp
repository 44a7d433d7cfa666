// Property lists from files the user or another program controls (bundles, preferences). libplist recurses
// once per level of nesting, so a file nested deeply enough overflows the stack; every property list the
// engine reads is checked for its depth here before libplist sees it.
#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace quorvel_mac_core::plist {

// Real property lists nest a handful of levels; this is far beyond any of them and far below what the stack
// of any of our threads holds for libplist.
inline constexpr std::size_t max_depth = 256;
// Property lists we read are small; anything larger is not one of ours (and libplist takes 32-bit lengths).
inline constexpr std::size_t max_bytes = 64 << 20;

struct Free {
  void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, Free>;

// True when the elements of an XML text nest at most `limit` levels; an unclosed tag, comment or section, or a
// closing tag without its opening one, is false.
bool xml_depth_within(std::string_view text, std::size_t limit);
// True when the objects of a binary property list ("bplist00") nest at most `limit` levels and libplist would
// build at most two nodes per byte from them (shared objects count once per reference). Anything that cannot be
// walked (a table or reference out of range, a cycle) is false.
bool binary_shape_within(std::string_view bytes, std::size_t limit);

// The parsed property list, or nothing when the bytes are empty, not a property list, or nested deeper than
// `max_depth`.
Plist parse(std::string_view bytes);
// `parse` of a regular file of at most `max_bytes` (opened without blocking, see files::read_file).
Plist read(const std::filesystem::path& path);

}  // namespace quorvel_mac_core::plist
