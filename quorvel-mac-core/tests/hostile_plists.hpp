#pragma once
// Property lists built to hurt a recursive parser: a dictionary whose "Deep" value nests arrays `levels` deep,
// as XML text or as a binary list written byte by byte (libplist would not write one that shares objects).

#include <cstdint>
#include <string>

namespace quorvel_mac_core::testing {

inline std::string deep_xml(std::size_t levels) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Deep</key>";
  out.reserve(out.size() + levels * 15 + 32);
  for (std::size_t i = 0; i < levels; ++i) out += "<array>";
  for (std::size_t i = 0; i < levels; ++i) out += "</array>";
  return out + "</dict></plist>\n";
}

// Object 0 is the dictionary, 1 its key, 2 the outermost array; every array but the innermost holds `fan`
// references to the next one. Offsets and references take four bytes.
inline std::string deep_binary(std::uint32_t levels, unsigned fan = 1) {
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
  for (std::uint32_t i = 0; i < levels; ++i) {
    object();
    const bool innermost = i + 1 == levels;
    out.push_back(static_cast<char>(0xA0 | (innermost ? 0 : fan)));
    for (unsigned f = 0; !innermost && f < fan; ++f) be32(out, i + 3);
  }
  const std::uint64_t table = out.size();
  out += offsets;
  out += std::string(6, '\0') + "\x04\x04";
  for (const std::uint64_t v : {std::uint64_t{levels} + 2, std::uint64_t{0}, table}) {
    be32(out, v >> 32);
    be32(out, v & 0xFFFFFFFF);
  }
  return out;
}

}  // namespace quorvel_mac_core::testing
