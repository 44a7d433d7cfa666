#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "quorvel_mac_core/plist_read.hpp"

namespace quorvel_mac_core::plist {
namespace {

// The fixed end of a binary property list: sizes of offsets and references, object count, top object and
// where the offset table starts.
constexpr std::size_t kTrailerBytes = 32;
constexpr std::string_view kMagic = "bplist00";

// The high nibble of an object's marker byte: the kinds that hold references to other objects.
constexpr unsigned kArray = 0xA;
constexpr unsigned kSet = 0xC;
constexpr unsigned kDict = 0xD;
constexpr unsigned kInteger = 0x1;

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
  const bool sizes_ok = layout.offset_size >= 1 && layout.offset_size <= 8 && layout.ref_size >= 1 &&
                        layout.ref_size <= 8;
  // Every object has an entry in the offset table, which lies before the trailer.
  if (!sizes_ok || layout.objects == 0 || layout.top >= layout.objects || layout.table > trailer ||
      layout.objects > (trailer - layout.table) / layout.offset_size) {
    return std::nullopt;
  }
  return layout;
}

// Where the references of a container object start and how many there are; no references for other objects.
struct Children {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
};

std::optional<Children> children_of(const Reader& in, const Layout& layout, std::uint64_t object) {
  const auto offset = in.number(layout.table + object * layout.offset_size, layout.offset_size);
  if (!offset) return std::nullopt;
  const auto marker = in.number(*offset, 1);
  if (!marker) return std::nullopt;
  const unsigned kind = static_cast<unsigned>(*marker >> 4);
  if (kind != kArray && kind != kSet && kind != kDict) return Children{};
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
  // A dictionary lists its keys, then its values.
  const std::uint64_t per_entry = kind == kDict ? 2 : 1;
  if (first > in.size() || count > (in.size() - first) / layout.ref_size / per_entry) return std::nullopt;
  return Children{first, count * per_entry};
}

}  // namespace

bool binary_shape_within(std::string_view bytes, std::size_t limit) {
  if (!bytes.starts_with(kMagic)) return false;
  const Reader in(bytes);
  const auto layout = read_layout(in);
  if (!layout) return false;

  // libplist builds a node for every path to an object, so an object shared by many containers counts as
  // often: nesting many such levels would make a few bytes into billions of nodes. The nodes may not outnumber
  // twice the bytes, which the references alone cannot (each takes a byte), unless the file shares whole
  // containers.
  const std::uint64_t max_nodes = std::min<std::uint64_t>(2 * std::uint64_t{bytes.size()}, UINT32_MAX - 1);
  // Each object is walked once and remembers its height (its levels and those below) and its node count;
  // height 0 is not walked yet, `kOpen` is on the walk's path (a reference back to it is a cycle).
  constexpr std::uint16_t kOpen = UINT16_MAX;
  static_assert(max_depth < kOpen);
  if (limit >= kOpen) limit = kOpen - 1;
  struct Walked {
    std::uint16_t height = 0;
    std::uint32_t nodes = 0;  // at most max_nodes + 1
  };
  std::vector<Walked> walked(static_cast<std::size_t>(layout->objects));
  struct Frame {
    std::uint64_t object;
    Children children;
    std::uint64_t next = 0;
    std::uint16_t tallest_child = 0;
    std::uint64_t nodes = 1;
  };
  std::vector<Frame> path;
  const auto enter = [&](std::uint64_t object) {
    const auto children = children_of(in, *layout, object);
    if (!children || path.size() >= limit) return false;
    walked[object].height = kOpen;
    path.push_back({object, *children});
    return true;
  };
  // Adds a finished child to the frame on top; false once the nodes pass the bound.
  const auto add_child = [&](const Walked& child) {
    Frame& parent = path.back();
    if (child.height > parent.tallest_child) parent.tallest_child = child.height;
    parent.nodes += child.nodes;
    return parent.nodes <= max_nodes;
  };
  if (!enter(layout->top)) return false;
  while (true) {
    Frame& frame = path.back();
    if (frame.next == frame.children.count) {
      const Walked done{static_cast<std::uint16_t>(frame.tallest_child + 1), static_cast<std::uint32_t>(frame.nodes)};
      walked[frame.object] = done;
      path.pop_back();
      if (path.empty()) return true;
      if (!add_child(done)) return false;
      continue;
    }
    const auto child = in.number(frame.children.first + frame.next * layout->ref_size, layout->ref_size);
    ++frame.next;
    if (!child || *child >= layout->objects || walked[*child].height == kOpen) return false;
    if (walked[*child].height == 0) {
      if (!enter(*child)) return false;
      continue;
    }
    // Walked before, from elsewhere: below this frame it reaches as deep as it did there.
    if (path.size() + walked[*child].height > limit || !add_child(walked[*child])) return false;
  }
}

}  // namespace quorvel_mac_core::plist
