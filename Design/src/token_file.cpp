/*
 * Parses JSON text and copies the sections the model needs into a TokenFile. Small helpers check
 * the type of each value and throw a DecodeError that names the place at fault, such as
 * "space.s1". decodeTokenFile catches these and hands the text back as the error, so a caller gets
 * either a complete TokenFile or a message.
 */
#include "quorvel_design/token_file.hpp"

#include <nlohmann/json.hpp>

namespace quorvel_design {
namespace {

using nlohmann::json;

// A decoding failure carried as the decoder's text.
struct DecodeError {
  std::string text;
};

// The result refers into the given object, so the parsed root has to outlive it. `where` serves
// only the error text.
const json& member(const json& object, std::string_view key, std::string_view where) {
  if (!object.is_object()) throw DecodeError{std::string(where) + " is not an object"};
  auto it = object.find(std::string(key));
  if (it == object.end()) throw DecodeError{"missing key \"" + std::string(key) + "\" in " + std::string(where)};
  return *it;
}

double number(const json& value, std::string_view where) {
  if (!value.is_number()) throw DecodeError{std::string(where) + " is not a number"};
  return value.get<double>();
}

// One entry that is not a number rejects the whole document, not just that entry. Integers are
// accepted and widened to double.
std::map<std::string, double, std::less<>> numberMap(const json& value, std::string_view where) {
  if (!value.is_object()) throw DecodeError{std::string(where) + " is not an object"};
  std::map<std::string, double, std::less<>> out;
  for (const auto& [key, entry] : value.items()) out.emplace(key, number(entry, std::string(where) + "." + key));
  return out;
}

std::map<std::string, std::string, std::less<>> colorTable(const json& value, std::string_view where) {
  if (!value.is_object()) throw DecodeError{std::string(where) + " is not an object"};
  std::map<std::string, std::string, std::less<>> out;
  for (const auto& [key, entry] : value.items()) {
    if (!entry.is_string()) throw DecodeError{std::string(where) + "." + key + " is not a string"};
    out.emplace(key, entry.get<std::string>());
  }
  return out;
}

LauncherSizes launcherSizes(const json& value) {
  constexpr std::string_view where = "launcher";
  LauncherSizes out;
  out.width = number(member(value, "width", where), "launcher.width");
  out.inputHeight = number(member(value, "inputHeight", where), "launcher.inputHeight");
  out.rowHeight = number(member(value, "rowHeight", where), "launcher.rowHeight");
  out.rowSpacing = number(member(value, "rowSpacing", where), "launcher.rowSpacing");
  out.padding = number(member(value, "padding", where), "launcher.padding");
  out.topFraction = number(member(value, "topFraction", where), "launcher.topFraction");
  const json& choices = member(value, "maxResultsChoices", where);
  if (!choices.is_array()) throw DecodeError{"launcher.maxResultsChoices is not an array"};
  for (const auto& choice : choices) {
    // The parser stores a number written with a decimal point as floating, so 8.5 is refused, and
    // so is 8.0.
    if (!choice.is_number_integer())
      throw DecodeError{"launcher.maxResultsChoices holds a value that is not an integer"};
    out.maxResultsChoices.push_back(choice.get<int>());
  }
  return out;
}

// Sections are read in a fixed order and the first failure ends the work, so the error names only
// the first problem. The partly filled result is dropped with it.
TokenFile decode(const json& root) {
  TokenFile file;
  const json& color = member(root, "color", "the document");
  file.light = colorTable(member(color, "light", "color"), "color.light");
  file.dark = colorTable(member(color, "dark", "color"), "color.dark");
  file.fontSize = numberMap(member(member(root, "font", "the document"), "size", "font"), "font.size");
  file.space = numberMap(member(root, "space", "the document"), "space");
  file.radius = numberMap(member(root, "radius", "the document"), "radius");
  file.size = numberMap(member(root, "size", "the document"), "size");
  file.launcher = launcherSizes(member(root, "launcher", "the document"));
  file.motion = numberMap(member(root, "motion", "the document"), "motion");
  return file;
}

}  // namespace

std::expected<TokenFile, std::string> decodeTokenFile(std::string_view text) {
  // The false argument turns off parse exceptions; bad syntax comes back as a discarded value
  // instead, which the next line tests.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) return std::unexpected(std::string("the data is not valid JSON"));
  try {
    return decode(root);
  } catch (const DecodeError& error) {
    // The library's own exceptions are caught separately below, since DecodeError is not derived
    // from them.
    return std::unexpected(error.text);
  } catch (const json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace quorvel_design
