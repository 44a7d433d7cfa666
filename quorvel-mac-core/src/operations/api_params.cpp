/*
 * Converts JSON parameters into typed values and supplies the errors, clock and folder helper the
 * operations share. Each ParamForm read returns nullopt for a value of the wrong shape or range
 * and does not throw for it, which leaves the wording of the error to the caller. Selection builds
 * on the 64-bit reader for its ids and revisions.
 */
#include "quorvel_mac_core/api_params.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <limits>

#include <quorvel_store/private_files.hpp>

#include "operations/api_texts.hpp"

namespace quorvel_mac_core::api {

std::optional<std::int64_t> ParamForm<std::int64_t>::read(const Json& v) {
  // The JSON library's is_number_integer is also true for unsigned values, so those are split off
  // and checked against the signed maximum: 9223372036854775808 is refused, not wrapped to a
  // negative. Fractions and strings fall through to nullopt.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() &&
      v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ParamForm<std::uint32_t>::read(const Json& v) {
  auto n = json_read::as_unsigned(v);
  // Without the range test the cast below would turn 4294967296 into 0.
  if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

std::optional<std::array<std::string, 4>> ParamForm<std::array<std::string, 4>>::read(const Json& v) {
  if (!v.is_array() || v.size() != 4) return std::nullopt;
  std::array<std::string, 4> out;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!v[i].is_string()) return std::nullopt;
    out[i] = v[i].get<std::string>();
  }
  return out;
}

// Reads [[id, revision], ...]. One bad pair rejects the whole list, so a caller does not act on
// part of a selection. An empty array is valid, and order and duplicates are kept.
std::optional<Selection> ParamForm<Selection>::read(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  Selection out;
  for (const auto& pair : v) {
    if (!pair.is_array() || pair.size() != 2) return std::nullopt;
    auto id = ParamForm<std::int64_t>::read(pair[0]);
    auto revision = ParamForm<std::int64_t>::read(pair[1]);
    if (!id || !revision) return std::nullopt;
    out.emplace_back(*id, *revision);
  }
  return out;
}

std::optional<settings::Settings> ParamForm<settings::Settings>::read(const Json& v) {
  auto s = settings::Settings::from_json(v);
  if (!s) return std::nullopt;
  return std::move(*s);
}

std::optional<settings::HotkeySpec> ParamForm<settings::HotkeySpec>::read(const Json& v) {
  auto s = settings::HotkeySpec::from_json(v);
  if (!s) return std::nullopt;
  return *s;
}

std::optional<logging::Level> ParamForm<logging::Level>::read(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return logging::level_from_name(v.get_ref<const std::string&>());
}

CoreError invalid(std::string message) { return CoreError::make(ErrorCode::invalid_argument, std::move(message)); }

CoreError missing_param(std::string_view name) {
  return invalid(std::string(texts::kMissingParam) + std::string(name));
}

CoreError malformed_param(std::string_view name) {
  return invalid(std::string(texts::kParamPrefix) + std::string(name) + std::string(texts::kParamMalformed));
}

CoreError gone() { return CoreError::make(ErrorCode::not_found, std::string(texts::kGone)); }

Result<Selection> selection(const Json& params) { return param<Selection>(params, "items"); }

std::int64_t now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A clock set before 1970 gives 0, so callers such as items_hide can cast the result to
  // unsigned.
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// Tries name, then name-2 up to name-99. mkdir tests and creates in one step, so two callers
// cannot both get the same folder. Only a taken name moves on to the next; any other error ends
// the search.
Result<std::filesystem::path> unique_dir(const std::filesystem::path& parent, const std::string& name) {
  for (int i = 1; i <= 99; ++i) {
    auto candidate = parent / (i == 1 ? name : name + "-" + std::to_string(i));
    if (::mkdir(candidate.c_str(), quorvel_store::private_folder_mode) == 0) return candidate;
    if (errno != EEXIST) return std::unexpected(CoreError::from_io());
  }
  return fail(ErrorCode::io, std::string(texts::kExportNamesTaken));
}

}  // namespace quorvel_mac_core::api
