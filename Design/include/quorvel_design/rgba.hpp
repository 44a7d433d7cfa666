#pragma once
// A colour as the tokens give it: sRGB components and alpha, each 0...1.

#include <string_view>

namespace quorvel_design {

struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Rgba&) const = default;
};

// "#rrggbb" or "#rrggbbaa" (the "#" is optional). No short forms: "#abc" is the number 0xabc. Text that is not
// a hexadecimal number reads as 0, so black (transparent black when it has 8 characters after the "#").
Rgba parseHex(std::string_view text);

}  // namespace quorvel_design
