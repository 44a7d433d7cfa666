#include "quorvel_mac_core/bundle.hpp"

#include <sys/stat.h>
#include <unicode/uchar.h>

#include <limits>

#include <quorvel_core/utf8.hpp>

#include "quorvel_mac_core/file_read.hpp"
#include "quorvel_mac_core/plist_read.hpp"
#include "quorvel_mac_sys/paths.hpp"
#include "quorvel_mac_sys/text.hpp"

namespace quorvel_mac_core::bundle {
namespace fs = std::filesystem;
using quorvel_mac_sys::trim_white;

namespace {

using plist::Plist;

std::optional<std::string> read_small_file(const fs::path& path) {
  std::string bytes;
  if (files::read_file(path, bytes, plist::max_bytes) != files::ReadOutcome::ok) return std::nullopt;
  return bytes;
}

Plist read_dict(const fs::path& path) {
  Plist p = plist::read(path);
  if (p && plist_get_node_type(p.get()) != PLIST_DICT) return nullptr;
  return p;
}

std::optional<std::string> string_value(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (text == nullptr) return std::string();
  return std::string(text, static_cast<std::size_t>(length));
}

std::string trimmed_string(plist_t dict, const char* key) {
  const auto value = string_value(plist_dict_get_item(dict, key));
  return value ? trim_white(quorvel_mac_sys::lossy_utf8(*value)) : std::string();
}

std::int64_t mtime_of(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  const auto sec = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  if (sec > (max - info.st_mtim.tv_nsec) / 1'000'000'000) return max;
  return sec * 1'000'000'000 + info.st_mtim.tv_nsec;
}

void add_name(std::vector<std::string>& names, std::string_view raw) {
  std::string name = trim_white(quorvel_mac_sys::lossy_utf8(raw));
  if (name.empty()) return;
  for (const auto& n : names) {
    if (n == name) return;
  }
  names.push_back(std::move(name));
}

// ---- .strings text ----

std::u32string decode(std::string_view bytes) {
  std::u32string out;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool little = byte(0) == 0xFF;
    std::vector<char16_t> units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(little ? static_cast<char16_t>(byte(i) | (byte(i + 1) << 8))
                             : static_cast<char16_t>((byte(i) << 8) | byte(i + 1)));
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char16_t u = units[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        out.push_back(0xFFFD);
      } else {
        out.push_back(u);
      }
    }
    return out;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string text = quorvel_mac_sys::lossy_utf8(bytes);
  quorvel_core::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
  return out;
}

void append_utf8(std::string& out, char32_t c) { quorvel_core::utf8::append(out, c); }

bool is_alnum(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::map<std::string, std::string> parse_strings(std::string_view bytes) {
  const std::u32string text = decode(bytes);
  std::map<std::string, std::string> result;
  std::vector<std::string> tokens;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = text[i];
    if (c == U'"') {
      std::string token;
      ++i;
      while (i < n && text[i] != U'"') {
        if (text[i] == U'\\') {
          if (i + 1 >= n) {  // a backslash ending the text stays
            append_utf8(token, U'\\');
            ++i;
            break;
          }
          const char32_t e = text[i + 1];
          append_utf8(token, e == U'n' ? U'\n' : e == U't' ? U'\t' : e);
          i += 2;
        } else {
          append_utf8(token, text[i]);
          ++i;
        }
      }
      tokens.push_back(std::move(token));
      ++i;  // past the closing quotation mark (or the end)
    } else if (c == U'/' && i + 1 < n && text[i + 1] == U'*') {
      i += 2;
      while (i < n && !(text[i] == U'*' && i + 1 < n && text[i + 1] == U'/')) ++i;
      i = i < n ? i + 2 : n;
    } else if (c == U'/' && i + 1 < n && text[i + 1] == U'/') {
      while (i < n && text[i] != U'\n') ++i;
    } else if (c == U'_' || is_alnum(c)) {
      std::string word;
      while (i < n && (text[i] == U'_' || text[i] == U'.' || is_alnum(text[i]))) append_utf8(word, text[i++]);
      tokens.push_back(std::move(word));
    } else if (c == U';') {
      if (tokens.size() >= 2) result[tokens.front()] = tokens.back();
      tokens.clear();
      ++i;
    } else {
      ++i;
    }
  }
  return result;
}

std::map<std::string, std::string> read_strings_file(const fs::path& file) {
  std::map<std::string, std::string> result;
  const auto bytes = read_small_file(file);
  if (!bytes) return result;
  const Plist owned = plist::parse(*bytes);
  const plist_t root = owned.get();
  if (root != nullptr && plist_get_node_type(root) == PLIST_DICT) {
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root, &iter);
    while (iter != nullptr) {
      char* key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(root, iter, &key, &value);
      if (key == nullptr) break;
      if (auto text = string_value(value)) result[key] = *text;
      free(key);
    }
    free(iter);
    return result;
  }
  return parse_strings(*bytes);
}

bool plist_flag(plist_t dict, const char* key) {
  const plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr) return false;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value != 0;
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return value == 1;
    }
    case PLIST_STRING: {
      const std::string text = trim_white(quorvel_mac_sys::lossy_utf8(string_value(node).value_or("")));
      return text == "1" || quorvel_mac_sys::equals_ascii_nocase(text, "true") ||
             quorvel_mac_sys::equals_ascii_nocase(text, "yes");
    }
    default:
      return false;
  }
}

std::vector<std::string> localized_names(const fs::path& path) {
  const fs::path res = path / "Contents" / "Resources";
  const Plist loctable = read_dict(res / "InfoPlist.loctable");
  std::vector<std::string> names;
  for (const auto language : localized_languages) {
    const std::string lang(language);
    if (loctable) {
      const plist_t entry = plist_dict_get_item(loctable.get(), lang.c_str());
      if (entry != nullptr && plist_get_node_type(entry) == PLIST_DICT) {
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
          if (auto v = string_value(plist_dict_get_item(entry, key))) add_name(names, *v);
        }
      }
    }
    const fs::path strings = res / (lang + ".lproj") / "InfoPlist.strings";
    std::error_code error;
    if (fs::is_regular_file(strings, error)) {
      const auto entries = read_strings_file(strings);
      for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        if (auto it = entries.find(key); it != entries.end()) add_name(names, it->second);
      }
    }
  }
  return names;
}

std::optional<BundleInfo> read_bundle(const fs::path& path) {
  const fs::path info_file = path / "Contents" / "Info.plist";
  const Plist dict = read_dict(info_file);
  if (!dict) return std::nullopt;
  const auto stem = quorvel_mac_sys::file_stem_of(path);
  if (!stem) return std::nullopt;

  BundleInfo info;
  info.path = path;
  info.file_stem = quorvel_mac_sys::lossy_utf8(*stem);
  info.name = trimmed_string(dict.get(), "CFBundleName");
  info.display_name = trimmed_string(dict.get(), "CFBundleDisplayName");
  if (info.display_name.empty()) info.display_name = info.name;
  if (info.display_name.empty()) info.display_name = info.file_stem;
  info.mtime_ns = mtime_of(info_file);
  info.bundle_id = trimmed_string(dict.get(), "CFBundleIdentifier");
  info.localized = localized_names(path);
  info.package_type = trimmed_string(dict.get(), "CFBundlePackageType");
  info.background_only = plist_flag(dict.get(), "LSBackgroundOnly");
  info.ui_element = plist_flag(dict.get(), "LSUIElement");
  return info;
}

std::optional<std::string> bundle_executable(const fs::path& path) {
  const Plist dict = read_dict(path / "Contents" / "Info.plist");
  if (!dict) return std::nullopt;
  const auto name = string_value(plist_dict_get_item(dict.get(), "CFBundleExecutable"));
  // One file name inside Contents/MacOS: a name that climbs out or names a folder is no executable of the bundle.
  if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
      name->find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return *name;
}

}  // namespace quorvel_mac_core::bundle
