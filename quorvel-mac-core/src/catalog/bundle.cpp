/*
 * Reads what the catalog needs to know about a macOS app bundle: identifiers, names, flags,
 * modification time and the names in other languages. read_bundle takes the main values from
 * Contents/Info.plist and leaves the translations to localized_names, which looks in a loctable
 * and in the .strings files. Those files can be property lists or plain text, so read_strings_file
 * tries the first and falls back to parse_strings. Names are trimmed and cut on the way in, and
 * file sizes are limited, so an odd bundle can't fill memory. Values that can't be read become
 * empty or nullopt instead of errors.
 */
#include "quorvel_mac_core/bundle.hpp"

#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <memory>

#include <quorvel_core/normalize.hpp>
#include <quorvel_core/utf8.hpp>

#include "engine/file_read.hpp"
#include "plist/plist_read.hpp"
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

// Null stands for a file that can't be read or parsed and equally for a root that is no
// dictionary, so callers need a single check before they look up keys.
Plist read_dict(const fs::path& path) {
  Plist p = plist::read(path);
  if (p && plist_get_node_type(p.get()) != PLIST_DICT) return nullptr;
  return p;
}

// nullopt means "no string here", while a string node without text gives an empty string. Copying
// by length keeps zero bytes inside the value, which bundle_executable relies on to refuse them.
// The pointer belongs to the node, hence the copy.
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

// Only the start of a long name is kept, so only that much is converted: at most four bytes a character, and
// one character more for the cut to see.
std::string trimmed_name(std::string_view raw) {
  const std::string_view text = quorvel_core::trim_white_space(raw);
  // The byte cut may split a character, but in valid text the damage falls behind the part that is
  // kept. With a limit of 2, 12 bytes are taken; a broken tail has at most 3, and the other 9 hold
  // at least three whole characters.
  const std::string head = quorvel_mac_sys::lossy_utf8(text.substr(0, (max_name_chars + 1) * 4));
  // Trimmed a second time because the cut can leave a space at the end.
  return trim_white(cut_to_chars(head, max_name_chars));
}

// The bytes of the first `count` scalar values of valid UTF-8 `text` (all of it when it has fewer).
std::size_t bytes_of_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) at += quorvel_core::utf8::decode(text, at).length;
  return at;
}

// Walks no further than the limit, so a huge value costs little. For "abc" and a limit of 2 it
// compares 2 with 3 and says true.
bool longer_than(std::string_view text, std::size_t chars) { return bytes_of_chars(text, chars) < text.size(); }

std::size_t chars_of(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += quorvel_core::utf8::decode(text, at).length;
  return count;
}

// Nanoseconds since 1970, with 0 for a file that can't be examined or is dated earlier.
std::int64_t mtime_of(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  const auto sec = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  // Checked before multiplying, since signed overflow is undefined. 9223372036 seconds still fit
  // with 854775807 nanoseconds, which is exactly the maximum; one nanosecond more lowers the
  // quotient to 9223372035 and the maximum is returned.
  if (sec > (max - info.st_mtim.tv_nsec) / 1'000'000'000) return max;
  return sec * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// Duplicates are found after trimming and cutting, so two long names with the same kept part count
// as one. The order of first appearance is preserved.
void add_name(std::vector<std::string>& names, std::string_view raw) {
  std::string name = trimmed_name(raw);
  if (name.empty()) return;
  for (const auto& n : names) {
    if (n == name) return;
  }
  names.push_back(std::move(name));
}

// ---- .strings text ----

// `bytes` as UTF-8 text: a copy when they are valid, which is checked much faster than converted.
std::string utf8_text(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto d = quorvel_core::utf8::decode(bytes, i);
    // A replacement character of length 1 marks a malformed byte. A real U+FFFD in the text takes
    // three bytes and passes as valid.
    if (d.c == quorvel_core::utf8::replacement && d.length == 1) return quorvel_mac_sys::lossy_utf8(bytes);
    i += d.length;
  }
  return std::string(bytes);
}

void append_utf8(std::string& out, char32_t c) { quorvel_core::utf8::append(out, c); }

// The text of a .strings file as UTF-8: UTF-16 after its byte-order mark, else UTF-8 without one; malformed
// input becomes U+FFFD. The scan below walks this text in runs, so a megabyte costs a few milliseconds.
std::string strings_text(std::string_view bytes) {
  // Goes through unsigned char because a plain char may be negative, which would spoil the
  // comparisons and shifts.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool little = byte(0) == 0xFF;
    // An odd last byte is dropped: 7 bytes are the mark, two units and one byte left over.
    const std::size_t units = (bytes.size() - 2) / 2;
    const auto unit = [&](std::size_t k) {
      const std::size_t i = 2 + 2 * k;
      return little ? static_cast<char16_t>(byte(i) | (byte(i + 1) << 8))
                    : static_cast<char16_t>((byte(i) << 8) | byte(i + 1));
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t k = 0; k < units; ++k) {
      const char16_t u = unit(k);
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
        // Joins a surrogate pair into one character: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The extra ++k skips the second half.
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
        ++k;
      } else {
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : char32_t{u});
      }
    }
    return out;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return utf8_text(bytes);
}

bool is_alnum(char32_t c) {
  // ASCII is settled without asking ICU, which keeps the scan of large files fast.
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

// The limit counts scalar values, but the cut moves back so as not to split what a reader sees as
// one character. For "a", "e" and a combining accent with a limit of 2, the cut would fall between
// "e" and its accent, so "a" alone is kept. With a limit of 1 on just "e" and the accent, no
// earlier boundary is left and "e" stays.
std::string cut_to_chars(std::string text, std::size_t max_chars) {
  const std::size_t cut = bytes_of_chars(text, max_chars);
  if (cut == text.size()) return text;
  // ICU sees one character past the cut, which is all it needs to tell whether the cut splits one.
  const std::string_view seen(text.data(), bytes_of_chars(text, max_chars + 1));
  const auto utf16 = [](std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  };
  const icu::UnicodeString wide = utf16(seen);
  // ICU counts UTF-16 units, not bytes, so the cut is converted as well: an emoji of four bytes is
  // two units.
  const int32_t wide_cut = utf16(std::string_view(text.data(), cut)).length();
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::BreakIterator> graphemes(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::size_t keep = cut;
  // If ICU can't supply an iterator, the plain cut between scalar values stands.
  if (U_SUCCESS(status)) {
    graphemes->setText(wide);
    const int32_t boundary = graphemes->isBoundary(wide_cut) ? wide_cut : graphemes->preceding(wide_cut);
    // A single character longer than the limit is cut between its scalar values.
    if (boundary > 0 && boundary < wide_cut) {
      std::string head;
      wide.tempSubString(0, boundary).toUTF8String(head);
      keep = head.size();
    }
  }
  text.resize(keep);
  return text;
}

// A single pass that collects quoted strings and bare words as tokens and stores a pair at each
// semicolon. A later statement with the same key overwrites the earlier one. With a non-empty
// only, statements with other keys are dropped before any copy is made.
std::map<std::string, std::string> parse_strings(std::string_view bytes, std::span<const std::string_view> only) {
  using quorvel_core::utf8::decode;
  const std::string owned = strings_text(bytes);
  const std::string_view text = owned;
  constexpr auto npos = std::string_view::npos;
  std::map<std::string, std::string> result;
  // A statement maps its first token to its last; those in between play no part. A token stays a view of
  // the text unless it has escapes, so a megabyte of statements costs no copies.
  struct Token {
    std::string_view plain;
    std::string built;
    bool escaped = false;
    std::string_view text() const { return escaped ? std::string_view(built) : plain; }
  };
  std::size_t tokens = 0;
  Token first;
  Token last;
  const auto add_token = [&](Token token) {
    // The second and later tokens overwrite each other in last, so the statement a b = c; maps "a"
    // to "c".
    if (tokens++ == 0) {
      first = std::move(token);
    } else {
      last = std::move(token);
    }
  };
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      Token token;
      const std::size_t begin = ++i;
      while (i < n && text[i] != '"') {
        std::size_t stop = i;
        while (stop < n && text[stop] != '"' && text[stop] != '\\') ++stop;
        // Until the first escape nothing is copied. At that point the text since the opening quote
        // goes into built, and from then on runs are appended to it.
        if (token.escaped) token.built.append(text.substr(i, stop - i));
        i = stop;
        if (i == n || text[i] == '"') break;
        if (!token.escaped) {
          token.escaped = true;
          token.built.assign(text.substr(begin, i - begin));
        }
        if (i + 1 >= n) {  // a backslash ending the text stays
          token.built += '\\';
          ++i;
          break;
        }
        const auto escaped = decode(text, i + 1);
        if (escaped.c == U'n') {
          token.built += '\n';
        } else if (escaped.c == U't') {
          token.built += '\t';
        } else {
          // For other escapes the backslash goes and the character after it stays: \" gives a
          // quotation mark, and \U0041 gives the text U0041.
          token.built.append(text.substr(i + 1, escaped.length));
        }
        i += 1 + escaped.length;
      }
      if (!token.escaped) token.plain = text.substr(begin, i - begin);
      add_token(std::move(token));
      ++i;  // past the closing quotation mark (or the end)
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == npos ? n : end + 2;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      i = std::min(text.find('\n', i), n);
    } else if (c == ';') {
      // A statement needs a key and a value, so a lone token is dropped. Text after the last
      // semicolon never gets here and is not stored.
      if (tokens >= 2 && (only.empty() || std::find(only.begin(), only.end(), first.text()) != only.end())) {
        result[std::string(first.text())] = std::string(last.text());
      }
      tokens = 0;
      ++i;
    } else {
      const auto start = decode(text, i);
      // Equals signs, spaces and other punctuation are passed over, so the "=" between key and
      // value isn't checked.
      if (start.c != U'_' && !is_alnum(start.c)) {
        i += start.length;
        continue;
      }
      std::size_t end = i + start.length;
      while (end < n) {
        const auto byte = static_cast<unsigned char>(text[end]);
        if (byte < 0x80) {  // most words are ASCII
          // A dot can continue a word but not start one, so com.example.app is one token.
          if (byte != '_' && byte != '.' && !is_alnum(byte)) break;
          ++end;
          continue;
        }
        const auto next = decode(text, end);
        if (next.c != U'_' && next.c != U'.' && !is_alnum(next.c)) break;
        end += next.length;
      }
      add_token(Token{text.substr(i, end - i), {}, false});
      i = end;
    }
  }
  return result;
}

// Returns an empty map for an unreadable file. A property list with a dictionary root is used
// directly, and its entries that aren't strings are skipped; anything else is parsed as text.
std::map<std::string, std::string> read_strings_file(const fs::path& file, std::span<const std::string_view> only) {
  std::map<std::string, std::string> result;
  const auto bytes = read_small_file(file);
  if (!bytes) return result;
  const Plist owned = plist::parse(*bytes);
  const plist_t root = owned.get();
  if (root != nullptr && plist_get_node_type(root) == PLIST_DICT && !only.empty()) {
    // With known keys, direct lookups save walking the whole dictionary.
    for (const auto key : only) {
      const auto text = string_value(plist_dict_get_item(root, std::string(key).c_str()));
      if (text) result[std::string(key)] = *text;
    }
    return result;
  }
  if (root != nullptr && plist_get_node_type(root) == PLIST_DICT) {
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root, &iter);
    while (iter != nullptr) {
      char* key = nullptr;
      plist_t value = nullptr;
      // libplist allocates the key and the iterator, and the caller frees both; the value still
      // belongs to root. A null key marks the end.
      plist_dict_next_item(root, iter, &key, &value);
      if (key == nullptr) break;
      if (auto text = string_value(value)) result[key] = *text;
      free(key);
    }
    free(iter);
    return result;
  }
  return parse_strings(*bytes, only);
}

// Accepts the ways a flag is written in practice: a boolean, the number 1, or the text 1, true or
// yes in any case and with white space around it. The number 2, other node types and a missing key
// count as false.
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
    default: return false;
  }
}

// The keys a localised name is read from, display name first.
constexpr std::string_view kNameKeys[] = {"CFBundleDisplayName", "CFBundleName"};

// Goes through the languages in the fixed order of localized_languages, taking the loctable's
// names before those of the .strings file. The result has no duplicates.
std::vector<std::string> localized_names(const fs::path& path) {
  const fs::path res = path / "Contents" / "Resources";
  constexpr std::size_t kLanguages = std::size(localized_languages);
  // The loctable's names of each language, cut, so that its tree is gone before the .strings files are read.
  std::vector<std::string> from_loctable[kLanguages];
  if (const Plist loctable = read_dict(res / "InfoPlist.loctable")) {
    for (std::size_t i = 0; i < kLanguages; ++i) {
      const plist_t entry = plist_dict_get_item(loctable.get(), std::string(localized_languages[i]).c_str());
      if (entry == nullptr || plist_get_node_type(entry) != PLIST_DICT) continue;
      for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        if (auto v = string_value(plist_dict_get_item(entry, key))) add_name(from_loctable[i], *v);
      }
    }
  }
  std::vector<std::string> names;
  std::size_t chars = 0;
  bool full = false;
  const auto add_localized = [&](std::string_view raw) {
    if (full) return;
    // add_name may refuse an empty or repeated name, and the unchanged size shows it, so the
    // length of the last name isn't counted twice.
    const std::size_t before = names.size();
    add_name(names, raw);
    if (names.size() == before) return;
    chars += chars_of(names.back());
    // The name that passes the total limit is taken out again and ends the collection. With a
    // limit of 10, names of 6 and 5 characters leave the first one, and a later name of 2 is
    // refused too, though it would fit.
    if (chars > max_localized_chars) {
      names.pop_back();
      full = true;
    }
  };
  for (std::size_t i = 0; i < kLanguages; ++i) {
    for (const auto& name : from_loctable[i]) add_localized(name);
    const fs::path strings = res / (std::string(localized_languages[i]) + ".lproj") / "InfoPlist.strings";
    std::error_code error;
    // The overload with an error code doesn't throw, so a missing language folder is just skipped.
    if (fs::is_regular_file(strings, error)) {
      const auto entries = read_strings_file(strings, kNameKeys);
      for (const auto key : kNameKeys) {
        if (auto it = entries.find(std::string(key)); it != entries.end()) add_localized(it->second);
      }
    }
  }
  return names;
}

std::optional<BundleInfo> read_bundle(const fs::path& path) {
  const fs::path info_file = path / "Contents" / "Info.plist";
  Plist dict = read_dict(info_file);
  if (!dict) return std::nullopt;
  const auto stem = quorvel_mac_sys::file_stem_of(path);
  if (!stem) return std::nullopt;

  BundleInfo info;
  info.path = path;
  info.file_stem = quorvel_mac_sys::lossy_utf8(*stem);
  info.bundle_id = trimmed_string(dict.get(), "CFBundleIdentifier");
  info.package_type = trimmed_string(dict.get(), "CFBundlePackageType");
  // Overlong identifiers reject the bundle, whereas names are cut: a shortened identifier would no
  // longer identify the same app.
  if (longer_than(info.bundle_id, max_identifier_chars) || longer_than(info.package_type, max_identifier_chars)) {
    return std::nullopt;
  }
  info.name = trimmed_name(string_value(plist_dict_get_item(dict.get(), "CFBundleName")).value_or(""));
  info.display_name = trimmed_name(string_value(plist_dict_get_item(dict.get(), "CFBundleDisplayName")).value_or(""));
  // The display name falls back to the bundle name and then to the file name without its
  // extension. info.name itself stays empty when the key is missing.
  if (info.display_name.empty()) info.display_name = info.name;
  if (info.display_name.empty()) info.display_name = info.file_stem;
  info.background_only = plist_flag(dict.get(), "LSBackgroundOnly");
  info.ui_element = plist_flag(dict.get(), "LSUIElement");
  dict.reset();  // one parsed list at a time: the localised names read up to nine more
  // This is the time of Info.plist, not of the bundle folder, so changes elsewhere in the bundle
  // don't show in it.
  info.mtime_ns = mtime_of(info_file);
  info.localized = localized_names(path);
  return info;
}

// Returns the bare file name, without its folder and without checking that the file exists.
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
