/*
 * Loads the token document and answers lookups on it. load tries the resource file and turns to
 * the built-in copy when reading or decoding fails. shared runs load once with the setup stored by
 * configure, so configure has to come first. Lookups never fail: a missing key gives a default.
 */
#include "quorvel_design/tokens.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quorvel_design {
namespace {

constexpr double kDefaultFontSize = 13;
constexpr std::string_view kMissingColor = "#000000";

// The maps compare with std::less<>, so a string_view is looked up without building a std::string.
template <typename Map>
double lookup(const Map& map, std::string_view key, double fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

std::optional<std::string> readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // An empty file yields an empty string here, which then fails to decode and so also leads to the
  // built-in tokens.
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

struct SharedState {
  std::mutex mutex;
  TokenSetup setup;
  bool configured = false;
  bool loaded = false;
};

SharedState& sharedState() {
  static SharedState state;
  return state;
}

}  // namespace

Tokens::Tokens(TokenFile file) : file_(std::move(file)) {}

const Tokens& Tokens::builtIn() {
  static const Tokens tokens = [] {
    auto decoded = decodeTokenFile(builtInJSON());
    if (!decoded) {
      std::fprintf(stderr, "built-in tokens are invalid: %s\n", decoded.error().c_str());
      std::abort();
    }
    return Tokens(std::move(*decoded));
  }();
  return tokens;
}

// No path, an unreadable file and a document that does not decode all reach the same warning; the
// decoder's text is not passed on.
Tokens Tokens::load(const TokenSetup& setup) {
  if (setup.resourceFile) {
    if (auto text = readWhole(*setup.resourceFile)) {
      if (auto decoded = decodeTokenFile(*text)) return Tokens(std::move(*decoded));
    }
  }
  if (setup.warn) setup.warn(tokensUnavailableWarning);
  return builtIn();
}

void Tokens::configure(TokenSetup setup) {
  auto& state = sharedState();
  std::lock_guard lock(state.mutex);
  if (state.configured || state.loaded) return;
  state.setup = std::move(setup);
  state.configured = true;
}

const Tokens& Tokens::shared() {
  static const Tokens tokens = [] {
    auto& state = sharedState();
    TokenSetup setup;
    {
      // The flag is set before the load begins, so a later configure is ignored. The lock covers
      // only the copy of the setup, which keeps file reading and the warn callback outside the
      // mutex.
      std::lock_guard lock(state.mutex);
      state.loaded = true;
      setup = state.setup;
    }
    return load(setup);
  }();
  return tokens;
}

const LauncherStyle& Tokens::launcherStyle() {
  static const LauncherStyle style;
  return style;
}

double Tokens::space(std::string_view key) const { return lookup(file_.space, key, 0); }
double Tokens::radius(std::string_view key) const { return lookup(file_.radius, key, 0); }
double Tokens::size(std::string_view key) const { return lookup(file_.size, key, 0); }
double Tokens::motion(std::string_view key) const { return lookup(file_.motion, key, 0); }
double Tokens::fontSize(std::string_view role) const { return lookup(file_.fontSize, role, kDefaultFontSize); }

Rgba Tokens::color(ColorName name, Appearance appearance, const std::optional<Rgba>& systemAccent) const {
  const auto& table = appearance == Appearance::dark ? file_.dark : file_.light;
  auto it = table.find(rawValue(name));
  // The token is parsed even when a system accent is given, because rowSelected still needs its
  // alpha: "#2f6bff24" keeps 36/255.
  const Rgba token = parseHex(it == table.end() ? kMissingColor : std::string_view(it->second));
  if (systemAccent) {
    if (name == ColorName::accent) return *systemAccent;
    if (name == ColorName::rowSelected) {
      Rgba tinted = *systemAccent;
      tinted.alpha = token.alpha;
      return tinted;
    }
  }
  return token;
}

}  // namespace quorvel_design
