/*
 * Reads an update manifest in two passes over the same text. The first streams it through
 * KeyChecker, which only keeps a stack of open containers and stops at the first violation. The
 * second builds a value tree, and the read overloads copy it into UpdateFeed, from the feed down
 * to mirrors, platforms and artifacts. A failure at any depth returns false all the way up, so the
 * caller gets a complete feed or none. Members that no reader asks for are ignored.
 */
#include "manifest_json.hpp"

#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_cloud::update::manifest_json {

namespace {

using json = nlohmann::json;
constexpr std::size_t max_depth = 128;

// A first pass that builds nothing: refuses repeated keys and deep nesting before any value tree exists. Inside
// the top-level "platforms" object a repeated key is allowed; the tree then keeps its last entry.
class KeyChecker final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  // The JSON text format has no binary values, so this is refused like any other surprise.
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // A key event comes only inside an object, so a frame is present and belongs to that object.
    // The insert reports false for a name already seen, and returning false stops the parser.
    Frame& frame = frames_.back();
    frame.last_key = name;
    return frame.repeats_allowed || frame.keys.insert(name).second;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Frame {
    bool repeats_allowed = false;
    std::set<std::string> keys;
    std::string last_key;
  };

  bool value() { return true; }

  bool open(bool object) {
    // Arrays and objects both count: with 128 containers open, the next one is refused.
    if (frames_.size() >= max_depth) return false;
    // One open frame means that this object is a direct member of the top level, and last_key
    // tells which. In {"platforms":{"x":{}}} the object after "platforms" may repeat keys, while
    // the one after "x" opens with two frames on the stack and may not.
    const bool platforms = object && frames_.size() == 1 && frames_[0].last_key == "platforms";
    frames_.push_back(Frame{platforms, {}, {}});
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
};

const json* member(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool read_string(const json& o, const char* name, std::string& out) {
  const json* v = member(o, name);
  if (v == nullptr || !v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

// The library marks only plain non-negative integers as unsigned, so -1, 1.0 and "1" are refused.
// An integer too large for 64 bits is stored as floating point and is refused as well.
bool read_u64(const json& o, const char* name, std::uint64_t& out) {
  const json* v = member(o, name);
  if (v == nullptr || !v->is_number_unsigned()) return false;
  out = v->get<std::uint64_t>();
  return true;
}

bool read_u32(const json& o, const char* name, std::uint32_t& out) {
  std::uint64_t wide = 0;
  // Read wide and compared before the cast, which would otherwise wrap: 4294967296 would turn into
  // 0.
  if (!read_u64(o, name, wide) || wide > std::numeric_limits<std::uint32_t>::max()) return false;
  out = static_cast<std::uint32_t>(wide);
  return true;
}

bool read(const json& j, UpdateArtifact& out) {
  return j.is_object() && read_string(j, "kind", out.kind) && read_string(j, "name", out.name) &&
         read_string(j, "path", out.path) && read_u64(j, "bytes", out.bytes) && read_string(j, "sha256", out.sha256);
}

bool read(const json& j, UpdateMirror& out) {
  return j.is_object() && read_string(j, "id", out.id) && read_string(j, "region", out.region) &&
         read_string(j, "base_url", out.base_url) && read_u32(j, "priority", out.priority);
}

// Appends each element to out in order. One bad element refuses the array, though the elements
// before it are already in out; parse_feed then drops the whole feed.
template <class T>
bool read_array(const json& array, std::vector<T>& out) {
  if (!array.is_array()) return false;
  for (const json& element : array) {
    T item;
    if (!read(element, item)) return false;
    out.push_back(std::move(item));
  }
  return true;
}

bool read(const json& j, UpdatePlatformEntry& out) {
  if (!j.is_object() || !read_string(j, "version", out.version) ||
      !read_u32(j, "release_sequence", out.release_sequence) || !read_u32(j, "min_data_schema", out.min_data_schema) ||
      !read_string(j, "notes_summary", out.notes_summary) || !read_string(j, "notes_url", out.notes_url) ||
      !read_string(j, "install_cmd", out.install_cmd)) {
    return false;
  }
  // Missing and null both mean that there is no such command; any other type than a string refuses
  // the entry.
  if (const json* scoop = member(j, "scoop_cmd"); scoop != nullptr && !scoop->is_null()) {
    if (!scoop->is_string()) return false;
    out.scoop_cmd = scoop->get<std::string>();
  }
  // The list may be missing, which leaves it empty, but null or another type is refused.
  const json* artifacts = member(j, "artifacts");
  return artifacts == nullptr || read_array(*artifacts, out.artifacts);
}

bool read(const json& j, UpdateFeed& out) {
  if (!j.is_object() || !read_u32(j, "schema", out.schema) || !read_string(j, "product", out.product) ||
      !read_string(j, "channel", out.channel) || !read_string(j, "key_id", out.key_id) ||
      !read_string(j, "generated_utc", out.generated_utc) || !read_string(j, "download_page", out.download_page)) {
    return false;
  }
  // Unlike platforms and artifacts, mirrors must be present, though the array may be empty.
  const json* mirrors = member(j, "mirrors");
  if (mirrors == nullptr || !read_array(*mirrors, out.mirrors)) return false;
  const json* platforms = member(j, "platforms");
  if (platforms == nullptr) return true;
  if (!platforms->is_object()) return false;
  // Platform names are not compared with a known list. An entry that cannot be read refuses the
  // whole feed, not just that platform.
  for (const auto& [key, value] : platforms->items()) {
    UpdatePlatformEntry entry;
    if (!read(value, entry)) return false;
    out.platforms[key] = std::move(entry);
  }
  return true;
}

}  // namespace

std::optional<UpdateFeed> parse_feed(std::string_view manifest) {
  // The JSON reader would skip a byte-order mark; a manifest is exactly one JSON object.
  if (manifest.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  KeyChecker checker;
  bool checked = false;
  try {
    // The last argument makes the parser demand the end of input, so text after the object is
    // refused. KeyChecker returns false on a syntax error instead of throwing.
    checked = json::sax_parse(manifest.begin(), manifest.end(), &checker, json::input_format_t::json, true);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!checked) return std::nullopt;
  // With exceptions turned off, a failed parse gives a discarded value, which is tested next.
  const json tree = json::parse(manifest.begin(), manifest.end(), nullptr, false);
  if (tree.is_discarded()) return std::nullopt;
  UpdateFeed feed;
  if (!read(tree, feed)) return std::nullopt;
  return feed;
}

}  // namespace quorvel_cloud::update::manifest_json
