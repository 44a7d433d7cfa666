/*
 * Turns a version text such as 1.2.3-beta.4 into a policy that holds the text and one 32-bit
 * sequence number by which releases can be ordered. release_policy cuts the text at its first
 * dash, splits the core on dots and reads the pieces with parse_component, then does the same for
 * the prerelease ordinal and weighs its label. Errors travel back as filled-in texts, and the
 * first check that fails decides which one the caller sees.
 */
#include "quorvel_cloud/release.hpp"

#include <vector>

#include "quorvel_cloud/texts.hpp"

namespace quorvel_cloud::release {

namespace {
// These bounds keep each part inside its own decimal field of the sequence. The largest result,
// 20.99.99 as a stable release, is 2099999000 and still fits in 32 bits.
constexpr std::uint32_t max_major = 20;
constexpr std::uint32_t max_minor = 99;
constexpr std::uint32_t max_patch = 99;
constexpr std::uint32_t max_ordinal = 999;
// Must stay above the highest prerelease value, rc.999 at 3000 + 999 = 3999, so that a stable
// release sorts after its prereleases, and below 10000, the step of one patch.
constexpr std::uint32_t stable_weight = 9000;

// Empty pieces are kept: "1..2" gives three and an empty text gives one, so the result has at
// least one element. The pieces are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    components.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return components;
    start = at + 1;
  }
}

std::optional<std::string_view> component_text(const std::vector<std::string_view>& components, std::size_t index) {
  if (index < components.size()) return components[index];
  return std::nullopt;
}

std::optional<std::uint32_t> channel_weight(std::string_view label) {
  if (label == "alpha") return 1000;
  if (label == "beta") return 2000;
  if (label == "rc") return 3000;
  return std::nullopt;
}
}  // namespace

std::expected<std::uint32_t, std::string> parse_component(std::optional<std::string_view> component_text,
                                                          std::string_view name) {
  if (!component_text) return std::unexpected(texts::fill_text(texts::version_missing, {name}));
  if (component_text->empty())
    return std::unexpected(texts::fill_text(texts::version_component_invalid, {name, *component_text}));
  std::uint64_t value = 0;
  bool overflow = false;
  for (const char c : *component_text) {
    if (c < '0' || c > '9') {
      return std::unexpected(texts::fill_text(texts::version_component_invalid, {name, *component_text}));
    }
    // After an overflow the sum stops growing, so the 64-bit value cannot wrap, but the scan goes
    // on: a later non-digit is still reported as invalid rather than out of range.
    if (!overflow) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      overflow = value > 0xFFFFFFFFull;
    }
  }
  if (overflow)
    return std::unexpected(texts::fill_text(texts::version_component_out_of_range, {name, *component_text}));
  return static_cast<std::uint32_t>(value);
}

std::expected<ReleasePolicy, std::string> release_policy(std::string_view text) {
  const auto dash = text.find('-');
  const std::string_view core = text.substr(0, dash);
  const std::string_view prerelease = dash == std::string_view::npos ? std::string_view{} : text.substr(dash + 1);

  const auto parts = split(core, '.');
  auto major = parse_component(component_text(parts, 0), "major");
  if (!major) return std::unexpected(major.error());
  auto minor = parse_component(component_text(parts, 1), "minor");
  if (!minor) return std::unexpected(minor.error());
  auto patch = parse_component(component_text(parts, 2), "patch");
  if (!patch) return std::unexpected(patch.error());
  if (parts.size() > 3) return std::unexpected(texts::fill_text(texts::version_format_unsupported, {text}));
  if (*major > max_major || *minor > max_minor || *patch > max_patch) {
    return std::unexpected(texts::fill_text(texts::version_out_of_sequence_range, {text}));
  }

  std::uint32_t weight = stable_weight;
  std::uint32_t ordinal = 0;
  if (!prerelease.empty()) {
    const auto pre = split(prerelease, '.');
    // The ordinal is read before the label is judged, so 1.0.0-beta fails here as missing its
    // ordinal.
    auto parsed = parse_component(component_text(pre, 1), "prerelease ordinal");
    if (!parsed) return std::unexpected(parsed.error());
    if (pre.size() > 2 || *parsed > max_ordinal) {
      return std::unexpected(texts::fill_text(texts::prerelease_format_unsupported, {text}));
    }
    const auto label_weight = channel_weight(pre[0]);
    if (!label_weight) return std::unexpected(texts::fill_text(texts::release_channel_unsupported, {pre[0]}));
    weight = *label_weight;
    ordinal = *parsed;
  }
  // For example, 1.2.3-beta.4 gives 100000000 + 2000000 + 30000 + 2000 + 4 = 102032004, below the
  // 102039000 of 1.2.3.
  const std::uint32_t sequence = *major * 100000000u + *minor * 1000000u + *patch * 10000u + weight + ordinal;
  return ReleasePolicy{std::string(text), sequence};
}

}  // namespace quorvel_cloud::release
