/*
 * Translates between colour enumerators and their text keys, with one constant table behind all
 * three functions. Going from name to text indexes the table by the enumerator's number, while
 * going from text to name searches it row by row. The list of names is copied out of the same
 * table on first use.
 */
#include "quorvel_design/color_name.hpp"

namespace quorvel_design {
namespace {

struct NamedColor {
  ColorName name;
  std::string_view raw;
};

// Rows must stand in the order of the enum, since rawValue uses the enumerator's number as the
// index: accent is 12, so it must be the thirteenth row. Swapping two rows would silently swap
// their keys.
constexpr std::array<NamedColor, colorNameCount> kNames{{
    {ColorName::bg, "bg"},
    {ColorName::surface, "surface"},
    {ColorName::surface2, "surface2"},
    {ColorName::surface3, "surface3"},
    {ColorName::overlay, "overlay"},
    {ColorName::border, "border"},
    {ColorName::borderStrong, "borderStrong"},
    {ColorName::focusRing, "focusRing"},
    {ColorName::text, "text"},
    {ColorName::text2, "text2"},
    {ColorName::text3, "text3"},
    {ColorName::textOnAccent, "textOnAccent"},
    {ColorName::accent, "accent"},
    {ColorName::accentSolid, "accentSolid"},
    {ColorName::accentHover, "accentHover"},
    {ColorName::accentBg, "accentBg"},
    {ColorName::infoFg, "infoFg"},
    {ColorName::infoBg, "infoBg"},
    {ColorName::successFg, "successFg"},
    {ColorName::successBg, "successBg"},
    {ColorName::successSolid, "successSolid"},
    {ColorName::warningFg, "warningFg"},
    {ColorName::warningBg, "warningBg"},
    {ColorName::warningSolid, "warningSolid"},
    {ColorName::dangerFg, "dangerFg"},
    {ColorName::dangerBg, "dangerBg"},
    {ColorName::dangerSolid, "dangerSolid"},
    {ColorName::dangerHover, "dangerHover"},
    {ColorName::rowSelected, "rowSelected"},
}};

}  // namespace

const std::array<ColorName, colorNameCount>& allColorNames() {
  static const std::array<ColorName, colorNameCount> names = [] {
    std::array<ColorName, colorNameCount> out{};
    for (std::size_t i = 0; i < colorNameCount; ++i) out[i] = kNames[i].name;
    return out;
  }();
  return names;
}

std::string_view rawValue(ColorName name) { return kNames[static_cast<std::size_t>(name)].raw; }

// The comparison is exact and case-sensitive, so "Accent" gives nothing while "accent" is found.
std::optional<ColorName> colorNameFromRaw(std::string_view raw) {
  for (const auto& entry : kNames) {
    if (entry.raw == raw) return entry.name;
  }
  return std::nullopt;
}

}  // namespace quorvel_design
