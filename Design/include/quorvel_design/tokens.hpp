#pragma once
// The design tokens in force. The process-wide tables are loaded once, on first use, from the bundle's
// tokens.json (configure() names it and the warning sink before that), falling back to the built-in copy.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "quorvel_design/color_name.hpp"
#include "quorvel_design/rgba.hpp"
#include "quorvel_design/token_file.hpp"

namespace quorvel_design {

enum class Appearance { light, dark };

enum class FontWeight { regular, medium, semibold, bold };

// The launcher's text metrics; fixed, not read from the file.
struct LauncherStyle {
  double searchFontSize = 26;
  FontWeight searchFontWeight = FontWeight::regular;
  double titleFontSize = 16;
  FontWeight titleFontWeight = FontWeight::medium;
  double subtitleFontSize = 12.5;
  ColorName subtitleColor = ColorName::text2;
  double resultRowHeight = 54;
  double iconSize = 36;  // icons are rendered at twice this edge
};

// The warning logged when the resource cannot be used.
inline constexpr std::string_view tokensUnavailableWarning = "tokens.json unavailable, using built-in tokens";

struct TokenSetup {
  // The bundle's tokens.json; none means there is no such resource.
  std::optional<std::filesystem::path> resourceFile;
  // Receives the one warning line (the app passes AppLog.warn).
  std::function<void(std::string_view)> warn;
};

class Tokens {
 public:
  explicit Tokens(TokenFile file);

  // Reads the resource (or takes the built-in copy with one warning). The built-in copy failing to decode is a
  // programming error and stops the program with "built-in tokens are invalid: " and the decoder's text.
  static Tokens load(const TokenSetup& setup);
  // The built-in tokens.
  static const Tokens& builtIn();

  // Sets what shared() loads from. Only the first call before the first use of shared() counts.
  static void configure(TokenSetup setup);
  // The process-wide tokens, loaded once under a once-guard.
  static const Tokens& shared();

  const TokenFile& file() const { return file_; }
  const LauncherSizes& launcher() const { return file_.launcher; }
  static const LauncherStyle& launcherStyle();

  // 0 when the map lacks the key.
  double space(std::string_view key) const;
  double radius(std::string_view key) const;
  double size(std::string_view key) const;
  double motion(std::string_view key) const;
  // 13 when the file lacks the role.
  double fontSize(std::string_view role) const;

  // The table's value, opaque black when the table lacks it; the system accent (when the user has chosen one)
  // replaces `accent`, and gives `rowSelected` its colour at the table's alpha. Nothing else follows it.
  Rgba color(ColorName name, Appearance appearance, const std::optional<Rgba>& systemAccent = std::nullopt) const;

 private:
  TokenFile file_;
};

}  // namespace quorvel_design
