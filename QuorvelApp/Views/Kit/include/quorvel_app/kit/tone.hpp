#pragma once
// Status colouring: four tones with a foreground and a background colour each.

#include <optional>
#include <string_view>

#include "quorvel_design/color_name.hpp"

namespace quorvel_app::kit {

enum class Tone { info, success, warning, danger };

std::string_view rawValue(Tone tone);
// Exactly "info", "success", "warning", "danger"; anything else (the engine's "neutral" too) gives none.
std::optional<Tone> toneFromRaw(std::string_view raw);

quorvel_design::ColorName foreground(Tone tone);
quorvel_design::ColorName background(Tone tone);
// Text coloured by an engine tone string: the tone's foreground, `text3` without a tone.
quorvel_design::ColorName textColorForTone(std::string_view raw);
quorvel_design::ColorName textColorForTone(std::optional<Tone> tone);

}  // namespace quorvel_app::kit
