#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "plist/plist_read.hpp"

namespace quorvel_mac_core::plist {
namespace {

// The fixed end of a binary property list: sizes of offsets and references, object count, top object and
// where the offset table starts.
constexpr std::size_t kTrailerBytes = 32;
constexpr std::string_view kMagic = "bplist00";

// The high nibble of an object's marker byte: the kinds whose marker carries a count (of bytes, UTF-16 units
// or references), and the integer that follows a marker when its count does not fit.
constexpr unsigned kInteger = 0x1;
constexpr unsigned kData = 0x4;
constexpr unsigned kAsciiString = 0x5;
constexpr unsigned kUtf16String = 0x6;
constexpr unsigned kUtf8String = 0x7;
constexpr unsigned kArray = 0xA;
constexpr unsigned kSet = 0xC;
constexpr unsigned kDict = 0xD;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // The big-endian unsigned number of `width` bytes (1 to 8) at `at`; nothing when it does not fit.
  std::optional<std::uint64_t> number(std::uint64_t at, std::uint64_t width) const {
    if (width == 0 || width > 8 || at > bytes_.size() || width > bytes_.size() - at) return std::nullopt;
    std::uint64_t value = 0;
    for (std::uint64_t k = 0; k < width; ++k) value = (value << 8) | static_cast<unsigned char>(bytes_[at + k]);
    return value;
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

struct Layout {
  std::uint64_t offset_size = 0;
  std::uint64_t ref_size = 0;
  std::uint64_t objects = 0;
  std::uint64_t top = 0;
  std::uint64_t table = 0;
};

std::optional<Layout> read_layout(const Reader& in) {
  if (in.size() < kMagic.size() + kTrailerBytes) return std::nullopt;
  const std::uint64_t trailer = in.size() - kTrailerBytes;
  Layout layout;
  layout.offset_size = *in.number(trailer + 6, 1);
  layout.ref_size = *in.number(trailer + 7, 1);
  layout.objects = *in.number(trailer + 8, 8);
  layout.top = *in.number(trailer + 16, 8);
  layout.table = *in.number(trailer + 24, 8);
  const bool sizes_ok =
      layout.offset_size >= 1 && layout.offset_size <= 8 && layout.ref_size >= 1 && layout.ref_size <= 8;
  // Every object has an entry in the offset table, which lies before the trailer.
  if (!sizes_ok || layout.objects == 0 || layout.top >= layout.objects || layout.table > trailer ||
      layout.objects > (trailer - layout.table) / layout.offset_size) {
    return std::nullopt;
  }
  return layout;
}

// What libplist makes of one object besides its own node: the references it follows (a dictionary lists its
// keys, then its values) and the bytes of string or data it copies.
struct Object {
  std::uint64_t first = 0;
  std::uint64_t refs = 0;
  std::uint64_t string_bytes = 0;
};

std::optional<Object> object_at(const Reader& in, const Layout& layout, std::uint64_t index) {
  const auto offset = in.number(layout.table + index * layout.offset_size, layout.offset_size);
  if (!offset) return std::nullopt;
  const auto marker = in.number(*offset, 1);
  if (!marker) return std::nullopt;
  const unsigned kind = static_cast<unsigned>(*marker >> 4);
  // Bytes in the file and bytes copied per counted unit; kinds without a count hold neither.
  std::uint64_t unit_bytes = 0;
  std::uint64_t copied_per_unit = 0;
  switch (kind) {
    case kData:
    case kAsciiString:
    case kUtf8String:
      unit_bytes = 1;
      copied_per_unit = 1;
      break;
    case kUtf16String:  // each unit becomes at most three bytes of UTF-8
      unit_bytes = 2;
      copied_per_unit = 3;
      break;
    case kArray:
    case kSet: unit_bytes = layout.ref_size; break;
    case kDict: unit_bytes = 2 * layout.ref_size; break;
    default: return Object{};
  }
  std::uint64_t count = *marker & 0xF;
  std::uint64_t first = *offset + 1;
  if (count == 0xF) {  // the count follows as an integer object
    const auto count_marker = in.number(first, 1);
    if (!count_marker || (*count_marker >> 4) != kInteger) return std::nullopt;
    const std::uint64_t width = std::uint64_t{1} << (*count_marker & 0xF);
    const auto value = in.number(first + 1, width);
    if (!value) return std::nullopt;
    count = *value;
    first += 1 + width;
  }
  if (first > in.size() || count > (in.size() - first) / unit_bytes) return std::nullopt;
  const bool container = copied_per_unit == 0;
  return Object{first, container ? count * (unit_bytes / layout.ref_size) : 0, count * copied_per_unit};
}

}  // namespace

std::optional<Expansion> binary_shape_within(std::string_view bytes, const Budget& budget) {
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  const Reader in(bytes);
  const auto layout = read_layout(in);
  if (!layout) return std::nullopt;

  // libplist builds a node, and copies the string, for every path to an object, so an object shared by many
  // containers counts as often: a few shared levels make a small file into billions of nodes. Each object is
  // walked once and remembers its height (its levels and those below) and what it expands to, so the walk
  // costs the file's size, not the expansion's; height 0 is not walked yet, `kOpen` is on the walk's path (a
  // reference back to it is a cycle). Remembered counts never pass the budget, which fits their 32 bits.
  constexpr std::uint16_t kOpen = UINT16_MAX;
  static_assert(max_depth < kOpen);
  const std::size_t depth_limit = std::min<std::size_t>(budget.depth, kOpen - 1);
  const std::uint64_t node_limit = std::min<std::uint64_t>(budget.nodes, UINT32_MAX);
  const std::uint64_t string_limit = std::min<std::uint64_t>(budget.string_bytes, UINT32_MAX);
  struct Walked {
    std::uint16_t height = 0;
    std::uint32_t nodes = 0;
    std::uint32_t string_bytes = 0;
  };
  std::vector<Walked> walked(static_cast<std::size_t>(layout->objects));
  struct Frame {
    std::uint64_t index;
    Object object;
    std::uint64_t next = 0;
    std::uint16_t tallest_child = 0;
    std::uint64_t nodes = 1;
    std::uint64_t string_bytes = 0;
  };
  std::vector<Frame> path;
  const auto within = [&](const Frame& frame) {
    return frame.nodes <= node_limit && frame.string_bytes <= string_limit;
  };
  const auto enter = [&](std::uint64_t index) {
    const auto object = object_at(in, *layout, index);
    if (!object || path.size() >= depth_limit) return false;
    walked[index].height = kOpen;
    path.push_back({index, *object, 0, 0, 1, object->string_bytes});
    return within(path.back());
  };
  // Adds a finished child to the frame on top; false once the frame passes the budget.
  const auto add_child = [&](const Walked& child) {
    Frame& parent = path.back();
    if (child.height > parent.tallest_child) parent.tallest_child = child.height;
    parent.nodes += child.nodes;
    parent.string_bytes += child.string_bytes;
    return within(parent);
  };
  if (!enter(layout->top)) return std::nullopt;
  while (true) {
    Frame& frame = path.back();
    if (frame.next == frame.object.refs) {
      const Walked done{static_cast<std::uint16_t>(frame.tallest_child + 1), static_cast<std::uint32_t>(frame.nodes),
                        static_cast<std::uint32_t>(frame.string_bytes)};
      walked[frame.index] = done;
      path.pop_back();
      if (path.empty()) return Expansion{done.nodes, done.string_bytes};
      if (!add_child(done)) return std::nullopt;
      continue;
    }
    const auto child = in.number(frame.object.first + frame.next * layout->ref_size, layout->ref_size);
    ++frame.next;
    if (!child || *child >= layout->objects || walked[*child].height == kOpen) return std::nullopt;
    if (walked[*child].height == 0) {
      if (!enter(*child)) return std::nullopt;
      continue;
    }
    // Walked before, from elsewhere: below this frame it reaches as deep as it did there.
    if (path.size() + walked[*child].height > depth_limit || !add_child(walked[*child])) return std::nullopt;
  }
}

}  // namespace quorvel_mac_core::plist
