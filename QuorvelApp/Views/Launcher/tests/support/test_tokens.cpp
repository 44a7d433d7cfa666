/*
 * Looks up a colour by name in a fixed table of light and dark values.
 */
#include "support/test_tokens.hpp"

namespace quorvel_app::launcher_views::testing {

QColor TestTokens::color(const std::string& name, bool dark) const {
  static const std::map<std::string, std::pair<const char*, const char*>> table{
      {"surface", {"#ffffff", "#1e2128"}},     {"border", {"#dde1e7", "#343a46"}},
      {"text", {"#151a22", "#eef1f6"}},        {"text2", {"#4a5463", "#b4bcc9"}},
      {"text3", {"#6f7887", "#8a93a3"}},       {"textOnAccent", {"#ffffff", "#ffffff"}},
      {"accent", {"#2f6bff", "#7aa7ff"}},      {"accentBg", {"#e8efff", "#22325a"}},
      {"successFg", {"#177a45", "#6fd39a"}},   {"successSolid", {"#1f8a50", "#239a5a"}},
      {"dangerFg", {"#c4321f", "#ff8a80"}},    {"dangerBg", {"#fdecea", "#43201d"}},
      {"rowSelected", {"#242f6bff", "#337aa7ff"}},
  };
  auto it = table.find(name);
  // An unknown name gives opaque black instead of failing.
  if (it == table.end()) return QColor(Qt::black);
  // Eight digits are read as #AARRGGBB: the dark rowSelected, #337aa7ff, is the dark accent at
  // 0x33 / 0xff, or 20% opacity.
  return QColor(QString::fromLatin1(dark ? it->second.second : it->second.first));
}

}  // namespace quorvel_app::launcher_views::testing
