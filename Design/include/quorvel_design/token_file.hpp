#pragma once
// The decoded token document and its decoder. Every section is required; keys the model does not name are
// ignored. A document that decodes is used whole: entries it lacks fall to the lookup defaults, never to the
// built-in copy.

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_design {

struct LauncherSizes {
  double width = 0;
  double inputHeight = 0;
  double rowHeight = 0;  // decoded and kept; the launcher sizes its rows by LauncherStyle::resultRowHeight
  double rowSpacing = 0;
  double padding = 0;
  double topFraction = 0;  // share of a screen's visible height above the launcher panel and the toast panel
  std::vector<int> maxResultsChoices;
};

struct TokenFile {
  std::map<std::string, std::string, std::less<>> light;  // colour name -> hex text
  std::map<std::string, std::string, std::less<>> dark;
  std::map<std::string, double, std::less<>> fontSize;  // "font" -> "size"
  std::map<std::string, double, std::less<>> space;
  std::map<std::string, double, std::less<>> radius;
  std::map<std::string, double, std::less<>> size;
  LauncherSizes launcher;
  std::map<std::string, double, std::less<>> motion;  // seconds
};

// Decodes a token document; the error is the decoder's text (bad JSON, a missing section, a wrong type).
std::expected<TokenFile, std::string> decodeTokenFile(std::string_view json);

// The shipped document, equal to resources/tokens.json.
std::string_view builtInJSON();

}  // namespace quorvel_design
