// Property lists from files the user or another program controls (bundles, preferences). libplist recurses
// once per level of nesting and builds a node, and a copy of every string, for each reference to an object,
// so a small file can nest deeper than the stack holds or expand to gigabytes. Every property list the engine
// reads is measured here, without building anything, before libplist sees it.
#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace quorvel_mac_core::plist {

// What the files we read really hold (an app's Info.plist, a loctable of every language, the system's hot
// keys, Alfred's preferences): a few kilobytes to a few hundred, a few thousand nodes, strings of tens of
// kilobytes, a handful of entity references per string, dictionaries of a few hundred keys. The limits lie far
// beyond all of them and keep one read under about 20 MB and a few milliseconds of libplist's work.
// Levels of nesting: real lists nest a handful; this is far below what our threads' stacks hold for libplist.
inline constexpr std::size_t max_depth = 256;
// Bytes of a file; larger is not one of ours.
inline constexpr std::size_t max_bytes = 1 << 20;
// Nodes libplist would build (each costs about 100 bytes), shared objects counted once per reference.
inline constexpr std::uint64_t max_nodes = 100'000;
// Bytes of strings, keys and data libplist would copy into those nodes, again once per reference.
inline constexpr std::uint64_t max_string_bytes = 4 << 20;
// Bytes libplist's XML reader moves while it decodes entity references: each one moves the rest of its text
// down, so one string of 1 MiB made of "&lt;" would move 130 GB. 64 MiB is a few milliseconds of copying.
inline constexpr std::uint64_t max_entity_bytes = 64 << 20;
// Work of libplist's XML reader filling dictionaries, in bytes compared: each key may be compared with every
// key before it in its dictionary, at the cost of its bytes and a fixed overhead. 128 MiB is about 15 ms.
inline constexpr std::uint64_t max_key_work = 128 << 20;

// What one property list may expand to.
struct Budget {
  std::size_t depth = max_depth;
  std::uint64_t nodes = max_nodes;
  std::uint64_t string_bytes = max_string_bytes;
  std::uint64_t entity_bytes = max_entity_bytes;
  std::uint64_t key_work = max_key_work;
};

// What a property list expands to in libplist's nodes (at most; XML counts every element), and the work of
// reading it that grows faster than its size (XML only).
struct Expansion {
  std::uint64_t nodes = 0;
  std::uint64_t string_bytes = 0;
  std::uint64_t entity_bytes = 0;
  std::uint64_t key_work = 0;
};

// Frees a parsed list; after a large one the allocator hands the freed pages back to the system at once,
// where it would otherwise keep them for the process's later use.
struct Free {
  bool large = false;
  void operator()(plist_t p) const;
};
using Plist = std::unique_ptr<void, Free>;

// What an XML text expands to, read as libplist 2.2 reads it, when that stays within `budget`: its <plist>,
// <dict> and <array> elements nest at most `depth` levels, its elements (and the pieces their text is split
// into by comments and CDATA sections) number at most `nodes`, their text has at most `string_bytes` bytes,
// and decoding entities and filling dictionaries stay within their work. Markup libplist would not read (an
// unknown element or declaration, text outside elements, an unclosed tag, comment or section, a closing tag
// that does not match) is nothing.
std::optional<Expansion> xml_shape_within(std::string_view text, const Budget& budget);
// What the objects of a binary property list ("bplist00") expand to, as libplist expands them (a shared
// object once per reference), when that stays within `budget`. Anything that cannot be walked (a table,
// reference or length out of range, a cycle) is nothing.
std::optional<Expansion> binary_shape_within(std::string_view bytes, const Budget& budget);

// The parsed property list, or nothing when the bytes are empty, longer than `max_bytes`, not a property
// list, or past the default budget.
Plist parse(std::string_view bytes);
// `parse` of a regular file of at most `max_bytes` (opened without blocking, see files::read_file).
Plist read(const std::filesystem::path& path);

}  // namespace quorvel_mac_core::plist
