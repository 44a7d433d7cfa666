#pragma once
// Property lists built to hurt a parser: a dictionary whose "Deep" value nests arrays deeply, or shares one
// object or array many times over, as XML text or as a binary list written byte by byte (libplist would not
// write one that shares objects); XML whose strings are made of entity references, whose dictionaries are
// filled with keys that libplist's hash puts in one chain, or whose markup hides elements behind quotes.
// Used by the tests and by the benchmarks of the worst lists a scan may meet.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel_mac_core::testing {

inline std::string deep_xml(std::size_t levels) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Deep</key>";
  out.reserve(out.size() + levels * 15 + 32);
  for (std::size_t i = 0; i < levels; ++i) out += "<array>";
  for (std::size_t i = 0; i < levels; ++i) out += "</array>";
  return out + "</dict></plist>\n";
}

// An array of `count` copies of `element` (such as "<true/>") under "Deep".
inline std::string flat_xml(std::size_t count, const std::string& element) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Deep</key><array>";
  out.reserve(out.size() + count * element.size() + 32);
  for (std::size_t i = 0; i < count; ++i) out += element;
  return out + "</array></dict></plist>\n";
}

// Object 0 is the dictionary, 1 its key "Deep", 2 the first array; array k holds `fans[k]` references to
// object 3 + k, and the last of them refers to `leaf` (one object's bytes, marker first). Offsets and
// references take four bytes.
inline std::string chain_binary(const std::vector<std::uint32_t>& fans, const std::string& leaf) {
  const auto be32 = [](std::string& out, std::uint64_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  std::string out = "bplist00";
  std::string offsets;
  const auto object = [&] { be32(offsets, out.size()); };
  object();
  out.push_back(static_cast<char>(0xD1));
  be32(out, 1);
  be32(out, 2);
  object();
  out +=
      "\x54"
      "Deep";
  for (std::size_t k = 0; k < fans.size(); ++k) {
    object();
    if (fans[k] < 15) {
      out.push_back(static_cast<char>(0xA0 | fans[k]));
    } else {
      out += "\xAF\x12";  // the count follows as a four-byte integer
      be32(out, fans[k]);
    }
    for (std::uint32_t f = 0; f < fans[k]; ++f) be32(out, k + 3);
  }
  object();
  out += leaf;
  const std::uint64_t table = out.size();
  out += offsets;
  out += std::string(6, '\0') + "\x04\x04";
  for (const std::uint64_t v : {std::uint64_t{fans.size()} + 3, std::uint64_t{0}, table}) {
    be32(out, v >> 32);
    be32(out, v & 0xFFFFFFFF);
  }
  return out;
}

// `levels` arrays, each but the innermost holding `fan` references to the next one.
inline std::string deep_binary(std::uint32_t levels, std::uint32_t fan = 1) {
  return chain_binary(std::vector<std::uint32_t>(levels - 1, fan), "\xA0");
}

// The leaf objects: `true`, and an ASCII string of `length` letters (below 65,536).
inline const std::string binary_true = "\x09";
inline std::string binary_string(std::uint16_t length) {
  std::string out = "\x5F\x11";  // the length follows as a two-byte integer
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  return out + std::string(length, 'x');
}

inline const std::string xml_head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A dictionary whose `key` is a string of `entity` repeated to about `bytes` bytes of text.
inline std::string entity_string_xml(const std::string& key, const std::string& entity, std::size_t bytes) {
  std::string out = xml_head + "<plist version=\"1.0\"><dict><key>" + key + "</key><string>";
  const std::size_t end = out.size() + bytes;
  out.reserve(end + 64);
  while (out.size() + entity.size() <= end) out += entity;
  return out + "</string><key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n";
}

// 2^`bits` distinct keys of 2 * `bits` letters with one and the same hash in libplist's dictionaries: "Az"
// and "BY" add the same to a djb2 hash ('A' * 33 + 'z' == 'B' * 33 + 'Y'), so every key built of them does.
inline std::string colliding_keys_xml(unsigned bits) {
  std::string out = xml_head + "<plist version=\"1.0\"><dict>";
  for (std::uint32_t k = 0; k < (std::uint32_t{1} << bits); ++k) {
    out += "<key>";
    for (unsigned b = 0; b < bits; ++b) out += (k >> b) & 1 ? "BY" : "Az";
    out += "</key><true/>";
  }
  return out + "</dict></plist>\n";
}

// `distinct` keys and then the last of them again and again: every repeat walks the dictionary to its end.
inline std::string repeated_key_xml(std::size_t distinct, std::size_t repeats) {
  std::string out = xml_head + "<plist version=\"1.0\"><dict>";
  for (std::size_t k = 0; k < distinct; ++k) out += "<key>k" + std::to_string(k) + "</key><true/>";
  for (std::size_t r = 0; r < repeats; ++r) out += "<key>k" + std::to_string(distinct - 1) + "</key><true/>";
  return out + "</dict></plist>\n";
}

// `payload` between `opener` and `closer`, which a reader that takes ' for a quote sees as one piece of
// markup: libplist reads the payload and stops after the root before it reaches the closer.
inline std::string quote_hidden_xml(const std::string& opener, const std::string& payload, const std::string& closer) {
  return xml_head + opener + payload + closer;
}

}  // namespace quorvel_mac_core::testing
