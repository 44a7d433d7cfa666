#pragma once
// The 29 colour names of the token tables. The raw value (the case name) is the key in both tables.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel_design {

enum class ColorName {
  bg,
  surface,
  surface2,
  surface3,
  overlay,
  border,
  borderStrong,
  focusRing,
  text,
  text2,
  text3,
  textOnAccent,
  accent,
  accentSolid,
  accentHover,
  accentBg,
  infoFg,
  infoBg,
  successFg,
  successBg,
  successSolid,
  warningFg,
  warningBg,
  warningSolid,
  dangerFg,
  dangerBg,
  dangerSolid,
  dangerHover,
  rowSelected,
};

inline constexpr std::size_t colorNameCount = 29;

// Every name in declaration order.
const std::array<ColorName, colorNameCount>& allColorNames();
std::string_view rawValue(ColorName name);
std::optional<ColorName> colorNameFromRaw(std::string_view raw);

}  // namespace quorvel_design
