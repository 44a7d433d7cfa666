#pragma once
// Property lists built to hurt a parser: a dictionary whose "Deep" value nests arrays deeply, or shares one
// object or array many times over, as XML text or as a binary list written byte by byte (libplist would not
// write one that shares objects). Used by the tests and by the benchmark of the worst list a scan may meet.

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
  out += "\x54" "Deep";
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

}  // namespace quorvel_mac_core::testing
