// The shipped token document, the same as resources/tokens.json (a test keeps the two equal).
#include "quorvel_design/token_file.hpp"

namespace quorvel_design {

// The document must satisfy decodeTokenFile, because Tokens::builtIn stops the program when it
// does not. It needs the sections color.light, color.dark, font.size, space, radius, size,
// launcher and motion. Keys such as "_comment", "version", "_rules" and "family" sit where the
// decoder never looks. A note placed inside "space" or another number section would be read as an
// entry and fail for not being a number. Colour keys must match the raw names exactly: a misspelt
// one still decodes, but its colour then reads as opaque black. Eight-digit colours end in alpha,
// so "#0f172a66" has alpha 0x66, 102/255 or 0.4.
std::string_view builtInJSON() {
  static constexpr std::string_view json = R"tokens({
  "_comment": "Quorvel design tokens: every colour, font size, spacing, radius, control size, launcher size and animation duration of the front end. The program carries the same document built in.",
  "version": 1,
  "color": {
    "_rules": "Only accent and rowSelected follow the accent colour the user chose for the desktop; rowSelected keeps its alpha from these tables. Every other colour keeps its value.",
    "light": {
      "bg": "#f6f7f9",
      "surface": "#ffffff",
      "surface2": "#f0f2f5",
      "surface3": "#e6e9ee",
      "overlay": "#0f172a66",
      "border": "#dde1e7",
      "borderStrong": "#c3c9d2",
      "focusRing": "#2f6bff",
      "text": "#151a22",
      "text2": "#4a5463",
      "text3": "#6f7887",
      "textOnAccent": "#ffffff",
      "accent": "#2f6bff",
      "accentSolid": "#2f6bff",
      "accentHover": "#1f56e0",
      "accentBg": "#e8efff",
      "infoFg": "#1d64c8",
      "infoBg": "#e7f1ff",
      "successFg": "#177a45",
      "successBg": "#e6f6ec",
      "successSolid": "#1f8a50",
      "warningFg": "#9a5b00",
      "warningBg": "#fff4dc",
      "warningSolid": "#d48806",
      "dangerFg": "#c4321f",
      "dangerBg": "#fdecea",
      "dangerSolid": "#d93a28",
      "dangerHover": "#b92e1e",
      "rowSelected": "#2f6bff24"
    },
    "dark": {
      "bg": "#15171c",
      "surface": "#1e2128",
      "surface2": "#262a33",
      "surface3": "#2f343f",
      "overlay": "#000000a0",
      "border": "#343a46",
      "borderStrong": "#4a5262",
      "focusRing": "#7aa7ff",
      "text": "#eef1f6",
      "text2": "#b4bcc9",
      "text3": "#8a93a3",
      "textOnAccent": "#ffffff",
      "accent": "#7aa7ff",
      "accentSolid": "#3d74ff",
      "accentHover": "#5a8bff",
      "accentBg": "#22325a",
      "infoFg": "#79b8ff",
      "infoBg": "#1c2c44",
      "successFg": "#6fd39a",
      "successBg": "#173527",
      "successSolid": "#239a5a",
      "warningFg": "#f2c35b",
      "warningBg": "#3a2f15",
      "warningSolid": "#d99a1e",
      "dangerFg": "#ff8a80",
      "dangerBg": "#43201d",
      "dangerSolid": "#e5483a",
      "dangerHover": "#f2604f",
      "rowSelected": "#7aa7ff33"
    }
  },
  "font": {
    "family": "system",
    "weight": {
      "regular": 400,
      "medium": 500,
      "semibold": 600,
      "bold": 700
    },
    "size": {
      "display": 24,
      "title": 20,
      "section": 15,
      "body": 13,
      "caption": 12,
      "micro": 11
    }
  },
  "space": {
    "s1": 4,
    "s2": 8,
    "s3": 12,
    "s4": 16,
    "s5": 20,
    "s6": 24
  },
  "radius": {
    "sm": 6,
    "md": 8,
    "lg": 12,
    "xl": 14
  },
  "size": {
    "controlH": 28,
    "controlHLg": 48,
    "rowH": 48,
    "iconRow": 32
  },
  "launcher": {
    "width": 680,
    "inputHeight": 56,
    "rowHeight": 48,
    "rowSpacing": 4,
    "padding": 8,
    "topFraction": 0.25,
    "maxResultsChoices": [
      5,
      8,
      12,
      20,
      30,
      50
    ]
  },
  "motion": {
    "fast": 0.12,
    "normal": 0.2,
    "slow": 0.32
  }
}
)tokens";
  // The view points into a string literal with static storage, so it stays valid for the whole run
  // and nobody has to free or copy it. The raw literal keeps its quotes unescaped and ends only at
  // the closing parenthesis followed by the tokens delimiter. The newline before that is plain
  // JSON whitespace.
  return json;
}

}  // namespace quorvel_design
