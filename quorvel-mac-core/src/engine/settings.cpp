/*
 * Converts the settings record to JSON and back, checks its limits, and loads and saves the
 * settings file. Loading lays the file's known keys over the defaults, then parses and validates
 * the merged object, so a file is either accepted as a complete record or gives way to the
 * defaults. Saving applies the same validation and the same size cap before it writes. The keys
 * written by record_tree and those read by from_json have to stay in step, because a load feeds
 * the output of one to the other.
 */
#include "quorvel_mac_core/settings.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>

#include <quorvel_core/atomic_file.hpp>
#include <quorvel_core/strict_json.hpp>
#include <quorvel_store/private_files.hpp>

#include <quorvel_core/normalize.hpp>
#include "engine/file_read.hpp"
#include "engine/set_aside.hpp"
#include "engine/settings_texts.hpp"
#include "quorvel_mac_core/json_read.hpp"
#include "quorvel_mac_core/logging.hpp"

namespace quorvel_mac_core::settings {
namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Positions in this array are the enum's numeric values, for writing and for reading. Reordering
// one without the other would make saved names select different settings.
constexpr std::array<std::string_view, 3> kWindowPositions = {"pointer_screen", "main_screen", "remember"};
constexpr std::array<std::string_view, 3> kAppearances = {"system", "light", "dark"};

struct KeyName {
  std::uint16_t code;
  const char* name;
};
constexpr KeyName kKeyNames[] = {
    {0, "A"},     {1, "S"},    {2, "D"},    {3, "F"},    {4, "H"},    {5, "G"},    {6, "Z"},      {7, "X"},
    {8, "C"},     {9, "V"},    {11, "B"},   {12, "Q"},   {13, "W"},   {14, "E"},   {15, "R"},     {16, "Y"},
    {17, "T"},    {18, "1"},   {19, "2"},   {20, "3"},   {21, "4"},   {22, "6"},   {23, "5"},     {25, "9"},
    {26, "7"},    {28, "8"},   {29, "0"},   {31, "O"},   {32, "U"},   {34, "I"},   {35, "P"},     {36, "Return"},
    {37, "L"},    {38, "J"},   {40, "K"},   {45, "N"},   {46, "M"},   {48, "Tab"}, {49, "Space"}, {53, "Escape"},
    {96, "F5"},   {97, "F6"},  {98, "F7"},  {99, "F3"},  {100, "F8"}, {101, "F9"}, {103, "F11"},  {109, "F10"},
    {111, "F12"}, {118, "F4"}, {120, "F2"}, {122, "F1"}, {123, "←"},  {124, "→"},  {125, "↓"},    {126, "↑"},
};

// Reads the members of one object, remembering the first problem.
class Reader {
 public:
  explicit Reader(const json& object) : object_(object) {}

  const json* find(const char* key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  void fail(std::string message) {
    // Later problems are dropped, so a caller can read all its fields in a row and look at error()
    // once at the end.
    if (error_.empty()) error_ = std::move(message);
  }
  const std::string& error() const { return error_; }

  // Required unless a default for an absent key is given.
  template <class T>
  void unsigned_field(const char* key, T& out, std::optional<T> when_absent = std::nullopt) {
    const json* v = find(key);
    if (!v) return absent(key, out, when_absent);
    auto n = json_read::as_unsigned(*v);
    // The range is checked before the cast, which would otherwise wrap: 70000 would turn into key
    // code 4464 in a 16-bit field.
    if (!n || *n > std::numeric_limits<T>::max())
      return fail(std::string(key) + " must be an unsigned integer in range");
    out = static_cast<T>(*n);
  }
  void bool_field(const char* key, bool& out, std::optional<bool> when_absent = std::nullopt) {
    const json* v = find(key);
    if (!v) return absent(key, out, when_absent);
    if (!v->is_boolean()) return fail(std::string(key) + " must be a boolean");
    out = v->get<bool>();
  }
  void text_field(const char* key, std::string& out) {
    const json* v = find(key);
    if (!v) return fail(std::string(key) + " is missing");
    if (!v->is_string()) return fail(std::string(key) + " must be a string");
    out = v->get<std::string>();
  }
  void list_field(const char* key, std::vector<std::string>& out) {
    const json* v = find(key);
    if (!v) return fail(std::string(key) + " is missing");
    if (!v->is_array()) return fail(std::string(key) + " must be an array");
    out.clear();
    for (const auto& item : *v) {
      // This can leave a partly filled list behind; the recorded error makes from_json discard the
      // whole record.
      if (!item.is_string()) return fail(std::string(key) + " must hold strings");
      out.push_back(item.get<std::string>());
    }
  }
  template <class E, std::size_t N>
  void enum_field(const char* key, E& out, const std::array<std::string_view, N>& names) {
    const json* v = find(key);
    if (!v) return fail(std::string(key) + " is missing");
    if (v->is_string()) {
      for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == v->get_ref<const std::string&>()) {
          out = static_cast<E>(i);
          return;
        }
      }
    }
    // Reached both for a string that matches no name and for a value that is not a string; `out`
    // is untouched in either case.
    fail(std::string(key) + " has an unknown value");
  }

 private:
  template <class T>
  void absent(const char* key, T& out, const std::optional<T>& when_absent) {
    if (when_absent) {
      out = *when_absent;
    } else {
      fail(std::string(key) + " is missing");
    }
  }

  // Held by reference, so the JSON object has to outlive the reader.
  const json& object_;
  std::string error_;
};

// One layout serves both JSON types: json sorts its keys, while ordered_json keeps the order of
// the assignments below, which is therefore the order in the saved file.
template <class Json>
Json record_tree(const Settings& s, bool sorted_form) {
  Json out = Json::object();
  out["version"] = s.version;
  Json hotkey = Json::object();
  hotkey["key_code"] = s.hotkey.key_code;
  hotkey["modifiers"] = s.hotkey.modifiers;
  out["hotkey"] = hotkey;
  out["launch_at_login"] = s.launch_at_login;
  out["show_menu_bar_icon"] = s.show_menu_bar_icon;
  out["switch_to_ascii_input"] = s.switch_to_ascii_input;
  out["clear_on_hide"] = s.clear_on_hide;
  out["window_position"] = std::string(kWindowPositions[static_cast<std::size_t>(s.window_position)]);
  if (s.remembered_origin) {
    Json origin = Json::object();
    origin["x"] = s.remembered_origin->x;
    origin["y"] = s.remembered_origin->y;
    out["remembered_origin"] = origin;
  } else {
    // Written as null rather than left out, so the key is present in the defaults and a file's
    // value for it passes the merge in load().
    out["remembered_origin"] = nullptr;
  }
  out["max_results"] = s.max_results;
  out["appearance"] = std::string(kAppearances[static_cast<std::size_t>(s.appearance)]);
  out["show_action_hint"] = s.show_action_hint;
  out["sounds"] = s.sounds;
  out["extra_scan_roots"] = s.extra_scan_roots;
  out["disabled_builtin_roots"] = s.disabled_builtin_roots;
  out["enabled_dangerous_system_items"] = s.enabled_dangerous_system_items;
  out["disabled_system_items"] = s.disabled_system_items;
  out["terminal_app"] = s.terminal_app;
  out["onboarding_done"] = s.onboarding_done;
  out["account_entry_hidden"] = s.account_entry_hidden;
  out["auto_check_updates"] = s.auto_check_updates;
  // Left out while unset, which is why load() has to let this key through by name.
  if (s.last_update_check_ms) out["last_update_check_ms"] = *s.last_update_check_ms;
  (void)sorted_form;
  return out;
}

}  // namespace

// Modifier symbols come out in a fixed order whatever the bit values are, followed by the key's
// name. Key code 49 with kOptionKey gives "⌥Space".
std::string HotkeySpec::display() const {
  std::string out;
  if (modifiers & kControlKey) out += "⌃";
  if (modifiers & kOptionKey) out += "⌥";
  if (modifiers & kShiftKey) out += "⇧";
  if (modifiers & kCmdKey) out += "⌘";
  for (const auto& key : kKeyNames) {
    if (key.code == key_code) return out + key.name;
  }
  // A code that the table lacks still gets a label: 10 with kCmdKey gives "⌘Key10".
  return out + "Key" + std::to_string(key_code);
}

// Checks only types and integer ranges. A hotkey without modifiers parses here and is refused
// later by validate().
std::expected<HotkeySpec, std::string> HotkeySpec::from_json(const json& value) {
  if (!value.is_object()) return std::unexpected("hotkey must be an object");
  Reader reader(value);
  HotkeySpec parsed;
  reader.unsigned_field<std::uint16_t>("key_code", parsed.key_code);
  reader.unsigned_field<std::uint32_t>("modifiers", parsed.modifiers);
  if (!reader.error().empty()) return std::unexpected(reader.error());
  return parsed;
}

Settings Settings::default_for(Mode mode) {
  Settings s;
  // The two modes get different defaults, shown by display() as "⌥Space" and "⌃⌥⌘Y", so their
  // default hotkeys do not collide.
  s.hotkey = mode == Mode::prod ? HotkeySpec{49, kOptionKey} : HotkeySpec{16, kControlKey | kOptionKey | kCmdKey};
  return s;
}

// Stops at the first broken rule and returns its user-visible sentence. Both load() and save()
// depend on it, so tightening a rule also makes existing files that break it fail to load.
Result<void> Settings::validate() const {
  auto refuse = [](std::string_view message) { return fail(ErrorCode::invalid_argument, std::string(message)); };
  constexpr std::uint32_t kAllowedResults[] = {5, 8, 12, 20, 30, 50};
  bool results_ok = false;
  // Only exact members pass: 10 is refused although it lies between 8 and 12.
  for (auto allowed : kAllowedResults) results_ok = results_ok || max_results == allowed;
  if (!results_ok) return refuse(texts::kBadMaxResults);
  // Shift is not in the mask, so Shift plus a key is refused, while Shift together with Command is
  // accepted.
  if ((hotkey.modifiers & (kCmdKey | kOptionKey | kControlKey)) == 0) return refuse(texts::kHotkeyNeedsModifier);
  if (extra_scan_roots.size() > 20) return refuse(texts::kTooManyRoots);
  for (const auto& root : extra_scan_roots) {
    if (!root.starts_with('/')) return refuse(texts::kRootNotAbsolute);
  }
  if (quorvel_core::trim_white_space(terminal_app).empty()) return refuse(texts::kNoTerminal);
  if (last_update_check_ms && *last_update_check_ms < 0) return refuse(texts::kBadLastCheck);
  return {};
}

// Reads a complete record and reports the first problem in field order. It checks shape and type;
// limits such as the allowed result counts are left to validate().
std::expected<Settings, std::string> Settings::from_json(const json& value) {
  if (!value.is_object()) return std::unexpected("settings must be an object");
  Reader r(value);
  Settings s;
  r.unsigned_field<std::uint32_t>("version", s.version);
  if (const json* hotkey = r.find("hotkey")) {
    auto parsed = HotkeySpec::from_json(*hotkey);
    if (parsed) {
      s.hotkey = *parsed;
    } else {
      r.fail(parsed.error());
    }
  } else {
    r.fail("hotkey is missing");
  }
  r.bool_field("launch_at_login", s.launch_at_login);
  r.bool_field("show_menu_bar_icon", s.show_menu_bar_icon);
  r.bool_field("switch_to_ascii_input", s.switch_to_ascii_input);
  r.bool_field("clear_on_hide", s.clear_on_hide);
  r.enum_field("window_position", s.window_position, kWindowPositions);
  if (const json* origin = r.find("remembered_origin"); origin && !origin->is_null()) {
    const auto x = origin->is_object() ? origin->find("x") : origin->end();
    const auto y = origin->is_object() ? origin->find("y") : origin->end();
    // The order of these tests matters: x and y are dereferenced only after both are known to
    // exist. An origin with one coordinate is refused rather than half used.
    if (!origin->is_object() || x == origin->end() || y == origin->end() || !x->is_number() || !y->is_number()) {
      r.fail("remembered_origin must be {x, y}");
    } else {
      s.remembered_origin = Origin{x->get<double>(), y->get<double>()};
    }
  }
  r.unsigned_field<std::uint32_t>("max_results", s.max_results);
  r.enum_field("appearance", s.appearance, kAppearances);
  // A field given a fallback may be absent when a record is parsed directly. In load() the merge
  // has already supplied such keys from the defaults.
  r.bool_field("show_action_hint", s.show_action_hint, true);
  r.bool_field("sounds", s.sounds);
  r.list_field("extra_scan_roots", s.extra_scan_roots);
  r.list_field("disabled_builtin_roots", s.disabled_builtin_roots);
  r.list_field("enabled_dangerous_system_items", s.enabled_dangerous_system_items);
  r.list_field("disabled_system_items", s.disabled_system_items);
  r.text_field("terminal_app", s.terminal_app);
  r.bool_field("onboarding_done", s.onboarding_done);
  r.bool_field("account_entry_hidden", s.account_entry_hidden, false);
  r.bool_field("auto_check_updates", s.auto_check_updates, false);
  if (const json* last = r.find("last_update_check_ms"); last && !last->is_null()) {
    // Unsigned has to be tested first, because is_number_integer() is also true for unsigned
    // values. Without the bound below, 9223372036854775808 would be converted to a negative time.
    if (last->is_number_unsigned()) {
      if (last->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        r.fail("last_update_check_ms out of range");
      } else {
        s.last_update_check_ms = static_cast<std::int64_t>(last->get<std::uint64_t>());
      }
    } else if (last->is_number_integer()) {
      // Parsed negative numbers arrive here and are kept; validate() refuses them.
      s.last_update_check_ms = last->get<std::int64_t>();
    } else {
      r.fail("last_update_check_ms must be an integer");
    }
  }
  if (!r.error().empty()) return std::unexpected(r.error());
  return s;
}

json Settings::to_json() const { return record_tree<json>(*this, true); }

std::string Settings::file_text() const {
  // The replace handler substitutes invalid UTF-8 in a string instead of throwing, so one odd path
  // does not block the save.
  return record_tree<ordered_json>(*this, false).dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

namespace {

// The same record without the indentation, which costs a long list several bytes per entry.
std::string compact_file_text(const Settings& s) {
  // An indent of -1 puts the whole record on one line.
  return record_tree<ordered_json>(s, false).dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

// Always yields usable settings: the file's own or the mode's defaults. The second member carries
// a sentence for the user when an existing file could not be used, and is empty for a missing
// file, which is the normal first start.
Settings::Loaded Settings::load(const fs::path& path, Mode mode) {
  Settings defaults = default_for(mode);
  std::string bytes;
  const auto set_aside = [&](std::string_view message) -> Loaded {
    files::set_aside(path);
    return {defaults, std::string(message)};
  };
  const auto damaged = [&] { return set_aside(texts::kDamaged); };
  switch (files::read_file(path, bytes, kMaxFileBytes)) {
    case files::ReadOutcome::missing: return {defaults, std::nullopt};
    // The file stays in place here, since a failed read says nothing about whether its content is
    // damaged.
    case files::ReadOutcome::unreadable: return {defaults, std::string(texts::kUnreadable)};
    case files::ReadOutcome::too_large: return set_aside(texts::kFileTooLarge);  // no save writes this much
    case files::ReadOutcome::ok: break;
  }
  // Text that is not UTF-8 is refused by the strict parser, so it is set aside like any damaged file.
  auto parsed = quorvel_core::parse_json_strict(bytes);
  std::optional<Settings> loaded;
  if (parsed && parsed->is_object()) {
    json merged = defaults.to_json();
    // The overlay is one level deep and drops unknown keys. A file with only "sounds": false
    // merges to the defaults with that one value changed, but a "hotkey" object replaces the
    // default one entirely, so it needs both of its members. A null also replaces the default and
    // then fails where the field does not allow it.
    for (const auto& [key, value] : parsed->items()) {
      if (merged.contains(key) || key == "last_update_check_ms") merged[key] = value;
    }
    auto read = from_json(merged);
    // Acceptance is all or nothing: a single bad value, such as max_results 10, makes load() set
    // the file aside and return the defaults.
    if (read && read->validate()) loaded = std::move(*read);
  }
  if (loaded) return {std::move(*loaded), std::nullopt};
  return damaged();
}

Result<void> Settings::save(const fs::path& path) const {
  // Validation comes before any writing, so a refused record leaves the existing file as it was.
  if (auto valid = validate(); !valid) return valid;
  std::string text;
  try {
    text = file_text();
    // Near the cap the record is written compactly: a file that loaded can be saved again after a change.
    if (text.size() > kMaxFileBytes) text = compact_file_text(*this);
  } catch (const std::exception&) {
    return fail(ErrorCode::internal, std::string(texts::kSaveFailed));
  }
  // The next load would set a longer file aside and fall back to the defaults.
  if (text.size() > kMaxFileBytes) return fail(ErrorCode::invalid_argument, std::string(texts::kTooLarge));
  if (!quorvel_core::write_file_atomically(path, text,
                                           {.temp_suffix = ".tmp", .mode = quorvel_store::private_file_mode})) {
    return std::unexpected(CoreError::from_io());
  }
  return {};
}

}  // namespace quorvel_mac_core::settings
