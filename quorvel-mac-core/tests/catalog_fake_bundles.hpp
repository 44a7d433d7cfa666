/*
 * Turns short descriptions of a bundle into files on disk for the tests to read. A PlistDict
 * becomes bytes either as text through xml_plist or through plist_node and binary_plist, and
 * write_bytes stores them at the path a real bundle would use. TempTree owns the folder around it
 * all, so it must outlive each path taken from it. A plist_t made here has one owner at a time,
 * and binary_plist is where it ends.
 */
#pragma once
// Fake application bundles in a private temporary folder: Info.plist as XML text or written binary through
// libplist, localised names as loctables and .strings files.

#include <plist/plist.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvel_mac_core::testing {

namespace fs = std::filesystem;

// Owns one fresh folder from construction to destruction, and deletes it with everything inside.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-catalog-XXXXXX").string();
    // mkdtemp replaces the X characters in place with a unique ending, so it needs the string's
    // own writable buffer. The finished name is read back from it afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    // The overload with an error code does not report a failed delete by throwing, which would end
    // the program if it left a destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A copy would share the folder, and the first of the two to be destroyed would delete it under
  // the other.
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const fs::path& path() const { return root_; }
  // `rel` must be relative: joining an absolute path with std::filesystem drops the root and
  // leaves the tree.
  fs::path operator/(const std::string& rel) const { return root_ / rel; }

 private:
  fs::path root_;
};

// Makes missing parent folders and replaces earlier content, so callers can name a deep path
// directly. The string's length decides how much is written, so zero bytes survive, and the stream
// is closed on return, before a test reads the file.
inline void write_bytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One Info.plist value: a string, a boolean or an integer.
struct PlistValue {
  // Tells the writers which one of the three fields below to use. The factories leave the other
  // two at their defaults.
  enum class Kind { string, boolean, integer } kind = Kind::string;
  std::string text;
  bool flag = false;
  long number = 0;
  static PlistValue str(std::string s) { return {Kind::string, std::move(s), false, 0}; }
  static PlistValue yes_no(bool b) { return {Kind::boolean, {}, b, 0}; }
  static PlistValue integer(long n) { return {Kind::integer, {}, false, n}; }
};
using PlistDict = std::vector<std::pair<std::string, PlistValue>>;

// Looks at each input character once, so the ampersand of an inserted entity is not escaped again.
// Quotes can stay, because the text is placed between tags and not in attributes.
inline std::string xml_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

inline std::string xml_plist(const PlistDict& dict) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : dict) {
    out += "  <key>" + xml_escape(key) + "</key>\n  ";
    switch (value.kind) {
      case PlistValue::Kind::string: out += "<string>" + xml_escape(value.text) + "</string>\n"; break;
      case PlistValue::Kind::boolean: out += value.flag ? "<true/>\n" : "<false/>\n"; break;
      case PlistValue::Kind::integer: out += "<integer>" + std::to_string(value.number) + "</integer>\n"; break;
    }
  }
  return out + "</dict>\n</plist>\n";
}

// The caller owns the returned root and frees it with plist_free or passes it to binary_plist.
// Each node belongs to the root once it is set, so it must not be freed on its own.
inline plist_t plist_node(const PlistDict& dict) {
  plist_t root = plist_new_dict();
  for (const auto& [key, value] : dict) {
    plist_t node = value.kind == PlistValue::Kind::string    ? plist_new_string(value.text.c_str())
                   : value.kind == PlistValue::Kind::boolean ? plist_new_bool(value.flag ? 1 : 0)
                                                             : plist_new_uint(static_cast<uint64_t>(value.number));
    plist_dict_set_item(root, key.c_str(), node);
  }
  return root;
}

// Takes over `root` and frees it, children included, so the caller must not use it afterwards.
inline std::string binary_plist(plist_t root) {
  char* data = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &data, &length);
  // Copied by length because the binary form contains zero bytes. The buffer belongs to libplist
  // and goes back through its own free function.
  std::string out(data, length);
  plist_to_bin_free(data);
  plist_free(root);
  return out;
}

inline std::string binary_plist(const PlistDict& dict) { return binary_plist(plist_node(dict)); }

// An unset optional leaves its key out of Info.plist, while an empty string writes the key with an
// empty value. For package_type, empty means left out. Designated initialisers must follow the
// order of these fields.
struct BundleShape {
  std::optional<std::string> id = std::nullopt;
  std::optional<std::string> name = std::nullopt;
  std::optional<std::string> display_name = std::nullopt;
  std::string package_type = "APPL";
  PlistDict extra = {};
  bool binary = false;
};

// Creates `dir`/`file_name` as a bundle (creating `dir` too) and returns its path.
inline fs::path make_bundle(const fs::path& dir, const std::string& file_name, const BundleShape& shape = {}) {
  const fs::path bundle = dir / file_name;
  PlistDict dict;
  if (shape.id) dict.emplace_back("CFBundleIdentifier", PlistValue::str(*shape.id));
  if (shape.name) dict.emplace_back("CFBundleName", PlistValue::str(*shape.name));
  if (shape.display_name) dict.emplace_back("CFBundleDisplayName", PlistValue::str(*shape.display_name));
  if (!shape.package_type.empty()) dict.emplace_back("CFBundlePackageType", PlistValue::str(shape.package_type));
  // Extras are added after the named keys, so a test can write keys that have no field of their
  // own.
  dict.insert(dict.end(), shape.extra.begin(), shape.extra.end());
  write_bytes(bundle / "Contents" / "Info.plist", shape.binary ? binary_plist(dict) : xml_plist(dict));
  return bundle;
}

// An InfoPlist.loctable: language -> (key -> name).
inline void write_loctable(const fs::path& bundle, const std::map<std::string, PlistDict>& languages) {
  // Each language's dictionary passes to this root, so the single binary_plist call below frees
  // the whole tree.
  plist_t root = plist_new_dict();
  for (const auto& [language, names] : languages) plist_dict_set_item(root, language.c_str(), plist_node(names));
  write_bytes(bundle / "Contents" / "Resources" / "InfoPlist.loctable", binary_plist(root));
}

// The bytes are stored as given, so the caller picks the format: plain text in some encoding, or a
// compiled property list from binary_plist.
inline void write_strings(const fs::path& bundle, const std::string& language, const std::string& bytes) {
  write_bytes(bundle / "Contents" / "Resources" / (language + ".lproj") / "InfoPlist.strings", bytes);
}

}  // namespace quorvel_mac_core::testing
