/*
 * Turns an item key into an action: launch it, reveal it, copy its text or open its folder in a
 * terminal. The key's prefix picks the route. Launching asks plan_for_key for a plan or an
 * internal answer, while the other three go through location, which reduces a key to a path, a URL
 * or plain text. Command keys pass through command_id and find_command on both routes. With
 * no_open set, the platform is not asked to open or reveal anything; a plan is written to a file
 * instead and a reveal is just logged.
 */
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <variant>

#include <quorvel_core/normalize.hpp>
#include <quorvel_core/strict_json.hpp>
#include <quorvel_mac_sys/text.hpp>
#include <quorvel_store/private_files.hpp>

#include "launch/launch.hpp"
#include "operations/api_launch_texts.hpp"
#include "operations/api_texts.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/json_out.hpp"
#include "search/path_query.hpp"

namespace quorvel_mac_core::api {
namespace {

namespace fs = std::filesystem;
namespace sys = quorvel_mac_sys;
using command_type::CommandDto;
using command_type::CommandType;
using engine::Engine;

constexpr std::string_view kTerminalFallback = "/System/Applications/Utilities/Terminal.app";

// "cmd:" followed by an optional sign and decimal digits only, within 64 bits.
std::optional<std::int64_t> command_id(std::string_view key) {
  if (!key.starts_with("cmd:")) return std::nullopt;
  std::string_view digits = key.substr(4);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // A bare "cmd:" or a lone sign such as "cmd:-" ends here.
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // std::from_chars takes a minus but no plus, so the sign is rebuilt: "+7" is parsed as "7", "-7"
  // as "-7". Parsing sign and digits together keeps the lowest 64-bit value reachable; a number
  // out of range sets ec and gives nullopt.
  std::string text = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Compares against home plus "/" so that only whole folder names match. With home "/Users/a/" the
// trailing slash is dropped first; then "/Users/a/x" becomes "~/x" and "/Users/ab/x" stays as it
// is. A home of "/" shortens nothing but "/" itself.
std::string abbreviate(const fs::path& path, const fs::path& home) {
  std::string p = path.string();
  std::string h = home.string();
  while (h.size() > 1 && h.ends_with('/')) h.pop_back();
  if (p == h) return "~";
  if (h != "/" && p.starts_with(h + "/")) return "~/" + p.substr(h.size() + 1);
  return p;
}

// The error_code overload does not throw on a file system error; a path that cannot be examined
// counts as missing.
bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

CoreError missing_path(const fs::path& path, const Engine& engine) {
  return CoreError::make(ErrorCode::not_found, texts::missing_path(abbreviate(path, engine.home())));
}

// The service check comes first so that an unavailable library is reported as a database error and
// not as an item that is gone.
Result<CommandDto> find_command(Engine& engine, std::int64_t id) {
  if (!engine.has_service()) return fail(ErrorCode::database, std::string(texts::kNoLibrary));
  auto dto = engine.command_dto(id);
  if (!dto) return std::unexpected(gone());
  return std::move(*dto);
}

// How to read value depends on kind, so callers must test kind before they treat value as a file
// path.
struct Location {
  enum class Kind { path, url, text } kind;
  std::string value;
};

// Reduces a key to what can be revealed or copied. It does not check that a path exists; reveal
// and item_open_in_terminal do that themselves, while copying works for a file that has been
// deleted. A key with none of the prefixes tested here falls through to command_id, which turns it
// down.
Result<Location> location(Engine& engine, const std::string& key) {
  if (key.starts_with("path:")) {
    auto path = path_query::path_of_key(key);  // a NUL in the key names no file
    if (!path) return std::unexpected(gone());
    return Location{Location::Kind::path, path->string()};
  }
  if (key.starts_with("app:")) {
    auto entry = engine.app(key);
    if (!entry) return std::unexpected(gone());
    return Location{Location::Kind::path, entry->path.string()};
  }
  if (key.starts_with("sys:") || key.starts_with("sc:")) {
    auto item = engine.item(key);
    if (!item) return std::unexpected(gone());
    return Location{Location::Kind::text, item->title};
  }
  auto id = command_id(key);
  if (!id) return std::unexpected(gone());
  auto dto = find_command(engine, *id);
  if (!dto) return std::unexpected(dto.error());
  std::string_view target = quorvel_core::trim_white_space(dto->command.target);
  switch (dto->command_type) {
    case CommandType::url:
    case CommandType::web_search: return Location{Location::Kind::url, std::string(target)};
    case CommandType::terminal:
    case CommandType::shortcut:
      // The second argument is the script in "-lc script" and the name in "run name". A stored
      // command with fewer arguments gives empty text.
      return Location{Location::Kind::text, dto->command.args.size() >= 2 ? dto->command.args[1] : ""};
    // Takes the app, path, open_with and program types. A target under "~/" is expanded, since the
    // callers need a real file path.
    default: return Location{Location::Kind::path, launch::expand_home(target, engine.home()).string()};
  }
}

// One line in launch-plans.jsonl beside the engine log; every failure is dropped.
void record_plan(Engine& engine, const std::string& key, const sys::LaunchPlan& plan) {
  const std::string line = launch::plan_line(key, plan);
  fs::path file = engine.dirs().log_dir / "launch-plans.jsonl";
  // O_APPEND puts new lines after the existing ones. The private mode takes effect only when this
  // call creates the file.
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, quorvel_store::private_file_mode);
  if (fd < 0) return;
  std::string_view rest = line;
  while (!rest.empty()) {
    // write may accept just part of the line, so the loop drops the bytes already taken and goes
    // on with the rest.
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

std::string code_word(ErrorCode code) {
  // Indexed by the numeric value of ErrorCode, so the words must stay in the order of its
  // enumerators, and a new code needs a word here.
  constexpr const char* kWords[] = {"InvalidArgument", "NotFound",    "Conflict", "Busy", "Io",
                                    "Database",        "Unsupported", "Internal", "Cloud"};
  return kWords[static_cast<std::size_t>(code)];
}

// Looks up the app for the bundle id in the settings. The fixed path is tried only when that
// lookup finds nothing and the id is Apple's own Terminal; any other unknown id gives an error
// that names it.
Result<fs::path> terminal_app(Engine& engine) {
  std::string id = engine.settings().terminal_app;
  if (auto found = engine.platform().app_path_for_bundle_id(id)) return fs::path(*found);
  if (id == "com.apple.Terminal" && path_exists(fs::path(kTerminalFallback))) return fs::path(kTerminalFallback);
  return fail(ErrorCode::not_found, texts::no_terminal(id));
}

// The plan of a key, or the answer of an internal system item.
struct Planned {
  // A successful plan_for_key sets exactly one of the two. launch relies on this: once internal is
  // ruled out, it dereferences plan without a test.
  std::optional<sys::LaunchPlan> plan;
  std::optional<std::string> internal;
};

// Builds the plan without opening anything or recording usage, which is left to launch. The
// arguments are used for commands and shortcuts; app, system and path keys ignore them.
Result<Planned> plan_for_key(Engine& engine, const std::string& key, const std::vector<std::string>& args) {
  const auto& services = engine.search_services();
  if (key.starts_with("cmd:")) {
    auto id = command_id(key);
    if (!id) return std::unexpected(gone());
    auto dto = find_command(engine, *id);
    if (!dto) return std::unexpected(dto.error());
    auto resolver = [&engine](const std::string& bundle_id) {
      return engine.platform().app_path_for_bundle_id(bundle_id);
    };
    auto plan = services.plan_for_command(*dto, args, resolver);
    if (!plan) return std::unexpected(plan.error());
    return Planned{std::move(*plan), std::nullopt};
  }
  if (key.starts_with("app:")) {
    auto entry = engine.app(key);
    if (!entry) return std::unexpected(gone());
    return Planned{sys::OpenPathPlan{entry->path}, std::nullopt};
  }
  if (key.starts_with("sys:")) {
    auto item = engine.system_item(key);
    if (!item) return std::unexpected(gone());
    using Action = engine::SystemItemView::Action;
    // The url of an internal item is not opened but handed back to the caller of launch as the
    // answer.
    if (item->action == Action::internal) return Planned{std::nullopt, item->url};
    if (item->action == Action::open_url) return Planned{sys::OpenUrlPlan{item->url}, std::nullopt};
    std::vector<std::string> spawn_args;
    for (const auto& a : item->args) {
      // expand_home keeps "~//etc" under the home folder instead of letting "/etc" replace it.
      spawn_args.push_back(a.starts_with("~/") ? sys::lossy_utf8(launch::expand_home(a, engine.home()).native()) : a);
    }
    return Planned{sys::SpawnPlan{item->program, std::move(spawn_args), std::nullopt, {}}, std::nullopt};
  }
  if (key.starts_with("sc:")) {
    auto item = engine.item(key);
    if (!item) return std::unexpected(gone());
    std::string input;
    // Joins the arguments with single spaces into one input: "a" and "b" become "a b", and no
    // arguments give an empty string.
    for (std::size_t i = 0; i < args.size(); ++i) input += (i ? " " : "") + args[i];
    auto plan = services.plan_for_shortcut(item->title, input);
    if (!plan) return std::unexpected(plan.error());
    return Planned{std::move(*plan), std::nullopt};
  }
  if (key.starts_with("path:")) {
    auto named = path_query::path_of_key(key);  // a NUL in the key names no file
    if (!named) return std::unexpected(gone());
    const fs::path& path = *named;
    // Tested before planning so that the user gets a message with the shortened path.
    if (!path_exists(path)) return std::unexpected(missing_path(path, engine));
    return Planned{sys::OpenPathPlan{path}, std::nullopt};
  }
  return std::unexpected(gone());
}

}  // namespace

// Resolves the key to a plan, opens it and then records the launch. Any error up to and including
// the open returns early, so failed launches are not counted.
Result<Json> launch(Engine& engine, const Json& params) {
  auto key = param<std::string>(params, "key");
  if (!key) return std::unexpected(key.error());
  auto query = optional<std::string>(params, "query");
  if (!query) return std::unexpected(query.error());
  auto args = optional<std::vector<std::string>>(params, "args");
  if (!args) return std::unexpected(args.error());

  auto planned = plan_for_key(engine, *key, args->value_or(std::vector<std::string>{}));
  if (!planned) return std::unexpected(planned.error());
  // Usage and habits are kept under the canonical key, so "cmd:+7" and "cmd:7" count as one item.
  auto id = command_id(*key);
  std::string usage_key = id ? "cmd:" + std::to_string(*id) : *key;
  // Nothing is opened for an internal item, so its usage is recorded at once and the caller gets
  // the answer to act on.
  if (planned->internal) {
    engine.record_launch(usage_key, *query);
    return Json{{"internal", *planned->internal}};
  }
  const sys::LaunchPlan& plan = *planned->plan;
  // Scheduled before the open, so it also happens when the open then fails or is skipped.
  engine.search_services().schedule_input_cleanup(plan);
  if (engine.config().no_open) {
    engine.log().info("launch skipped (no-open)");
    record_plan(engine, *key, plan);
  } else if (auto opened = engine.platform().open(plan); !opened) {
    // The sentence too: it names what could not be opened and, when one is missing, the tool.
    engine.log().warn("launch failed: " + code_word(opened.error().code) + ": " + opened.error().message);
    return std::unexpected(opened.error());
  }
  // Also reached with no_open set, so a skipped launch still counts. Launches of path items are
  // not recorded.
  if (!key->starts_with("path:")) engine.record_launch(usage_key, *query);
  if (id) {
    if (auto library = engine.service()) {
      // The item has already been launched by now, so a refused usage record is only logged and
      // the call still succeeds.
      if (!library->record_launch_async(*id)) engine.log().warn("command usage queue busy");
    }
  }
  return Json::object();
}

// Only locations of kind path can be revealed. The kind and existence checks run before the
// no_open test, so a skipped reveal reports the same errors for them as a real one.
Result<Json> reveal(Engine& engine, const Json& params) {
  auto key = param<std::string>(params, "key");
  if (!key) return std::unexpected(key.error());
  auto where = location(engine, *key);
  if (!where) return std::unexpected(where.error());
  if (where->kind == Location::Kind::url) return fail(ErrorCode::unsupported, std::string(texts::kRevealUrl));
  if (where->kind == Location::Kind::text) return fail(ErrorCode::unsupported, std::string(texts::kRevealNothing));
  fs::path path(where->value);
  if (!path_exists(path)) return fail(ErrorCode::not_found, std::string(texts::kRevealMissing));
  if (engine.config().no_open) {
    engine.log().info("reveal skipped (no-open)");
    return Json::object();
  }
  if (auto shown = engine.platform().reveal(path); !shown) return std::unexpected(shown.error());
  return Json::object();
}

Result<Json> item_copy_text(Engine& engine, const Json& params) {
  auto key = param<std::string>(params, "key");
  if (!key) return std::unexpected(key.error());
  auto where = location(engine, *key);
  if (!where) return std::unexpected(where.error());
  // A file path may hold bytes that are not valid UTF-8, which JSON text cannot carry.
  return Json{{"text", json_out::sanitize_utf8(where->value)}};
}

Result<Json> item_open_in_terminal(Engine& engine, const Json& params) {
  auto key = param<std::string>(params, "key");
  if (!key) return std::unexpected(key.error());
  auto no_folder = [] { return fail(ErrorCode::unsupported, std::string(texts::kNoTerminalFolder)); };
  // Of the commands, only path and open_with have a folder to offer. The type is tested before
  // location, because location also returns a path for app and program commands, which would then
  // pass the kind check below.
  if (auto id = command_id(*key)) {
    auto dto = find_command(engine, *id);
    if (!dto) return std::unexpected(dto.error());
    if (dto->command_type != CommandType::path && dto->command_type != CommandType::open_with) return no_folder();
  } else if (!key->starts_with("path:")) {
    return no_folder();
  }
  auto where = location(engine, *key);
  if (!where) return std::unexpected(where.error());
  if (where->kind != Location::Kind::path) return no_folder();
  fs::path path(where->value);
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return std::unexpected(missing_path(path, engine));
  // A file opens its parent folder: "/a/b.txt" gives "/a". fs::status follows symbolic links, so a
  // link to a folder counts as a folder.
  fs::path folder = fs::is_directory(status) ? path : path.parent_path();
  // A relative name without a folder, such as "b.txt", has an empty parent path.
  if (folder.empty()) return no_folder();
  auto app = terminal_app(engine);
  if (!app) return std::unexpected(app.error());
  // The folder is what gets opened, with the terminal app as its opener.
  sys::LaunchPlan plan = sys::OpenWithPlan{*app, folder};
  if (engine.config().no_open) {
    engine.log().info("open in terminal skipped (no-open)");
    record_plan(engine, *key, plan);
  } else if (auto opened = engine.platform().open(plan); !opened) {
    return std::unexpected(opened.error());
  }
  return Json::object();
}

}  // namespace quorvel_mac_core::api
