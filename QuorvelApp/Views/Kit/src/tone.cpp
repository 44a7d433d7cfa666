/*
 * Maps the four tones to their names and to their text and background colours, and names back to
 * tones. The switches have no default case, so the return after each one serves only a value
 * outside the enum and treats it as info.
 */
#include "quorvel_app/kit/tone.hpp"

namespace quorvel_app::kit {

using quorvel_design::ColorName;

std::string_view rawValue(Tone tone) {
  switch (tone) {
    case Tone::info: return "info";
    case Tone::success: return "success";
    case Tone::warning: return "warning";
    case Tone::danger: return "danger";
  }
  return "info";
}

std::optional<Tone> toneFromRaw(std::string_view raw) {
  // Compares against rawValue(), so both directions share one list of names. The match is exact:
  // "Info" or an empty text gives no tone.
  for (Tone tone : {Tone::info, Tone::success, Tone::warning, Tone::danger}) {
    if (rawValue(tone) == raw) return tone;
  }
  return std::nullopt;
}

ColorName foreground(Tone tone) {
  switch (tone) {
    case Tone::info: return ColorName::infoFg;
    case Tone::success: return ColorName::successFg;
    case Tone::warning: return ColorName::warningFg;
    case Tone::danger: return ColorName::dangerFg;
  }
  return ColorName::infoFg;
}

ColorName background(Tone tone) {
  switch (tone) {
    case Tone::info: return ColorName::infoBg;
    case Tone::success: return ColorName::successBg;
    case Tone::warning: return ColorName::warningBg;
    case Tone::danger: return ColorName::dangerBg;
  }
  return ColorName::infoBg;
}

ColorName textColorForTone(std::string_view raw) { return textColorForTone(toneFromRaw(raw)); }

// No tone, as after an unknown name, gives the faint text3 and not the info colour.
ColorName textColorForTone(std::optional<Tone> tone) { return tone ? foreground(*tone) : ColorName::text3; }

}  // namespace quorvel_app::kit
