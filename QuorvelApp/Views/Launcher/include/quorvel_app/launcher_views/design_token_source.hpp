/*
 * Answers the launcher's style lookups from the shared design tokens. Keyed lengths and font sizes
 * go straight to the Tokens object given at construction, while colours, launcher sizes and the
 * font family are worked out in the source file. The class keeps no results, so each lookup asks
 * the tokens again.
 */
#pragma once
// The launcher's token source over the shared design tokens.

#include <optional>

#include "quorvel_app/launcher_views/launcher_style.hpp"
#include "quorvel_design/tokens.hpp"

namespace quorvel_app::launcher_views {

class DesignTokenSource : public TokenSource {
 public:
  // `tokens` lives for the process (Tokens::shared()).
  explicit DesignTokenSource(const quorvel_design::Tokens& tokens, std::optional<quorvel_design::Rgba> systemAccent = {})
      : tokens_(tokens), accent_(systemAccent) {}

  QColor color(const std::string& name, bool dark) const override;
  double space(const std::string& key) const override { return tokens_.space(key); }
  double radius(const std::string& key) const override { return tokens_.radius(key); }
  double fontSize(const std::string& role) const override { return tokens_.fontSize(role); }
  double motion(const std::string& key) const override { return tokens_.motion(key); }
  double launcherSize(const std::string& key) const override;
  // This and the four getters below use a static call, so they don't depend on which Tokens object
  // the constructor was given.
  double searchFontSize() const override { return quorvel_design::Tokens::launcherStyle().searchFontSize; }
  double titleFontSize() const override { return quorvel_design::Tokens::launcherStyle().titleFontSize; }
  double subtitleFontSize() const override { return quorvel_design::Tokens::launcherStyle().subtitleFontSize; }
  double resultRowHeight() const override { return quorvel_design::Tokens::launcherStyle().resultRowHeight; }
  double iconSize() const override { return quorvel_design::Tokens::launcherStyle().iconSize; }
  QString fontFamily() const override;

 private:
  const quorvel_design::Tokens& tokens_;
  // Passed along with each colour lookup; empty means the tokens get no system accent.
  std::optional<quorvel_design::Rgba> accent_;
};

}  // namespace quorvel_app::launcher_views
