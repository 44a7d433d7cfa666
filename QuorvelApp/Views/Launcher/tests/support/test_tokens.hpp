/*
 * Answers the launcher's style queries with constants held in the class. Queries that take a key
 * mostly go through at(), which searches one of four maps and returns a fallback instead of
 * failing; the others return a literal. The maps are filled at construction and no shown method
 * changes them.
 */
#pragma once
// The built-in token values the launcher reads, as the tests know them.

#include <map>

#include "quorvel_app/launcher_views/launcher_style.hpp"

namespace quorvel_app::launcher_views::testing {

class TestTokens : public TokenSource {
 public:
  QColor color(const std::string& name, bool dark) const override;
  double space(const std::string& key) const override { return at(space_, key, 0); }
  double radius(const std::string& key) const override { return at(radius_, key, 0); }
  // An unknown role gets 13, the same size as "body"; the other map look-ups fall back to 0.
  double fontSize(const std::string& role) const override { return at(font_, role, 13); }
  double motion(const std::string& key) const override { return key == "fast" ? 0.12 : 0; }
  double launcherSize(const std::string& key) const override { return at(launcher_, key, 0); }
  double searchFontSize() const override { return 26; }
  // Separate from the "title" role: fontSize("title") gives 20, this gives 16.
  double titleFontSize() const override { return 16; }
  double subtitleFontSize() const override { return 12.5; }
  double resultRowHeight() const override { return 54; }
  double iconSize() const override { return 36; }
  QString fontFamily() const override { return QStringLiteral("Noto Sans CJK SC"); }

 private:
  // Uses find because operator[] would insert the missing key and cannot be called on a const map.
  // For example, space("s3") gives 12 and space("s9") gives 0.
  static double at(const std::map<std::string, double>& m, const std::string& k, double fallback) {
    auto it = m.find(k);
    return it == m.end() ? fallback : it->second;
  }
  std::map<std::string, double> space_{{"s1", 4}, {"s2", 8}, {"s3", 12}, {"s4", 16}, {"s5", 20}, {"s6", 24}};
  std::map<std::string, double> radius_{{"sm", 6}, {"md", 8}, {"lg", 12}, {"xl", 14}};
  std::map<std::string, double> font_{{"display", 24}, {"title", 20}, {"section", 15},
                                      {"body", 13},    {"caption", 12}, {"micro", 11}};
  std::map<std::string, double> launcher_{{"width", 680},     {"inputHeight", 56}, {"rowHeight", 48},
                                          {"rowSpacing", 4},  {"padding", 8},      {"topFraction", 0.25}};
};

}  // namespace quorvel_app::launcher_views::testing
