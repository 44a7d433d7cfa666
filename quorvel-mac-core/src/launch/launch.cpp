/*
 * Turns commands, catalogue applications, system items and shortcuts into launch plans: plain
 * values that say what to open or spawn, without doing it. Commands are dispatched on their type,
 * with bindings resolved through the caller's lookup and "~" expanded on the way. Building a plan
 * is mostly free of side effects, except that shortcut input is written to a file at that moment.
 * Plans can also be rendered as JSON, one keyed object per call.
 */
#include "launch/launch.hpp"

#include <cerrno>
#include <cstdlib>
#include <variant>

#include <quorvel_core/fill.hpp>
#include <quorvel_core/normalize.hpp>
#include <quorvel_core/strict_json.hpp>
#include <quorvel_mac_sys/paths.hpp>
#include <quorvel_mac_sys/platform.hpp>
#include <quorvel_mac_sys/text.hpp>

#include "launch_texts.hpp"

namespace quorvel_mac_core::launch {
namespace {

namespace fs = std::filesystem;
namespace sys = quorvel_mac_sys;
using command_type::BindingRole;
using command_type::CommandDto;
using command_type::CommandType;
using Json = nlohmann::json;

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ' ';
    out += parts[i];
  }
  return out;
}

// Takes the first list by value, so the command's stored arguments are not altered. They come
// before those typed by the caller: {"-v"} and {"x"} give {"-v", "x"}.
std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  // The error_code overload does not throw, so a path that cannot be examined counts as missing.
  return fs::exists(path, ec);
}

// The command's trimmed title, else its trimmed primary alias: how a message names it.
std::string name_of(const quorvel_core::Command& command) {
  std::string_view title = quorvel_core::trim_white_space(command.title);
  if (!title.empty()) return std::string(title);
  return std::string(quorvel_core::trim_white_space(command.alias));
}

// A missing binding, another role, an empty lookup and an unknown value all end in nullopt, so
// callers handle one case only.
std::optional<std::string> bound_path(const CommandDto& dto, BindingRole role, const AppLookup& lookup) {
  if (!dto.binding || dto.binding->role != role || !lookup) return std::nullopt;
  return lookup(dto.binding->value);
}

// `rest` below `base`, its leading "/" dropped so that it never replaces the base.
fs::path under(const fs::path& base, std::string_view rest) {
  while (rest.starts_with('/')) rest.remove_prefix(1);
  return base / fs::path(std::string(rest));
}

Result<LaunchPlan> app_plan(const CommandDto& dto, std::string_view target, const std::vector<std::string>& args,
                            const AppLookup& lookup) {
  // The binding wins over the stored path, which serves only as the fallback. Whichever is chosen
  // must exist, or the plan is refused with the command's name.
  fs::path app;
  if (auto found = bound_path(dto, BindingRole::app, lookup)) {
    app = fs::path(*found);
  } else {
    app = expand_home(target);
  }
  if (!path_exists(app))
    return fail(ErrorCode::not_found, quorvel_core::fill(texts::kAppMissing, name_of(dto.command)));
  std::vector<std::string> all = concat(dto.command.args, args);
  // Only a launch with arguments needs the plan that carries them; otherwise the bundle is opened
  // like any other path.
  if (all.empty()) return sys::OpenPathPlan{std::move(app)};
  return sys::OpenAppPlan{std::move(app), std::move(all)};
}

Result<LaunchPlan> terminal_plan(const CommandDto& dto, const AppLookup& lookup) {
  std::string id(kDefaultTerminal);
  if (dto.binding && dto.binding->role == BindingRole::in_terminal) id = dto.binding->value;
  fs::path app;
  // An empty lookup must not be called, hence the test first. The fixed fallback path applies only
  // to the default terminal; a different bound terminal that cannot be found is an error, not
  // silently replaced.
  if (auto found = lookup ? lookup(id) : std::nullopt) {
    app = fs::path(*found);
  } else if (id == kDefaultTerminal && path_exists(fs::path(kTerminalFallback))) {
    app = fs::path(kTerminalFallback);
  } else {
    return fail(ErrorCode::not_found, quorvel_core::fill(texts::kTerminalMissing, id));
  }
  // The script is the second argument; with fewer than two the plan carries an empty script.
  std::string script = dto.command.args.size() >= 2 ? dto.command.args[1] : std::string();
  return sys::TerminalPlan{std::move(script), std::move(app)};
}

std::string text_of(const fs::path& path) { return sys::lossy_utf8(path.native()); }

}  // namespace

fs::path expand_home(std::string_view text) {
  const char* home = std::getenv("HOME");
  // Without HOME the text is returned as written, "~" included.
  if (!home) return fs::path(std::string(text));
  return expand_home(text, fs::path(home));
}

fs::path expand_home(std::string_view text, const fs::path& home) {
  if (text == "~") return home;
  // Only "~" alone and "~/" are expanded, so "~name/x" stays as it is. "~//Docs" still lands below
  // home, because under drops the extra slash.
  if (text.starts_with("~/")) return under(home, text.substr(2));
  return fs::path(std::string(text));
}

std::string url_with_query(std::string_view url_template, std::string_view query) {
  const std::string encoded = sys::percent_encode(query, false);
  std::string out;
  out.reserve(url_template.size() + encoded.size());
  // The search runs over the template, never over the output, so a query that itself contains the
  // placeholder is not expanded again. Every placeholder is replaced, and a template without one
  // comes back unchanged.
  std::size_t from = 0;
  for (std::size_t at = url_template.find(kQueryPlaceholder); at != std::string_view::npos;
       at = url_template.find(kQueryPlaceholder, from)) {
    out.append(url_template.substr(from, at - from));
    out += encoded;
    from = at + kQueryPlaceholder.size();
  }
  out.append(url_template.substr(from));
  return out;
}

Result<LaunchPlan> plan_for_command(const CommandDto& dto, const std::vector<std::string>& args,
                                    const AppLookup& lookup) {
  const quorvel_core::Command& command = dto.command;
  const std::string_view target = quorvel_core::trim_white_space(command.target);
  // The caller's args reach only the app, web_search, program and shortcut cases; the other types
  // ignore them.
  switch (dto.command_type) {
    case CommandType::app: return app_plan(dto, target, args, lookup);
    case CommandType::path: return sys::OpenPathPlan{expand_home(target)};
    case CommandType::url: return sys::OpenUrlPlan{std::string(target)};
    case CommandType::web_search: return sys::OpenUrlPlan{url_with_query(target, joined(args))};
    case CommandType::open_with: {
      auto app = bound_path(dto, BindingRole::open_with, lookup);
      // No fallback here, unlike app_plan: the target is the item to open, so it cannot stand in
      // for the missing application.
      if (!app) return fail(ErrorCode::not_found, quorvel_core::fill(texts::kOpenWithMissing, name_of(command)));
      return sys::OpenWithPlan{fs::path(*app), expand_home(target)};
    }
    case CommandType::program: {
      std::optional<fs::path> cwd;
      const std::string_view folder = quorvel_core::trim_white_space(command.working_dir);
      // A blank folder leaves cwd unset rather than holding an empty path.
      if (!folder.empty()) cwd = expand_home(folder);
      return sys::SpawnPlan{expand_home(target), concat(command.args, args), std::move(cwd), command.env};
    }
    case CommandType::terminal: return terminal_plan(dto, lookup);
    // The stored args go to the tool itself, while the caller's words are joined with spaces and
    // become the shortcut's input.
    case CommandType::shortcut: return run_shortcut_plan(command.args, joined(args));
  }
  // Reached only by a command_type value that matches no case above; it is then opened as a path.
  return sys::OpenPathPlan{expand_home(target)};
}

LaunchPlan plan_for_app(const catalog::AppEntry& entry) { return sys::OpenPathPlan{entry.path}; }

// Any action other than a URL or a spawn gives nullopt, which the caller has to handle itself.
std::optional<LaunchPlan> plan_for_system(const system_items::SystemItem& item, const fs::path& home) {
  using namespace system_items;
  if (const auto* url = std::get_if<OpenUrlAction>(&item.action)) return sys::OpenUrlPlan{url->url};
  if (const auto* spawn = std::get_if<SpawnAction>(&item.action)) {
    std::vector<std::string> args;
    args.reserve(spawn->args.size());
    for (const std::string& arg : spawn->args) {
      // Only a leading "~/" is replaced, so a bare "~" or one inside an argument is passed on
      // literally.
      args.push_back(arg.starts_with("~/") ? text_of(under(home, std::string_view(arg).substr(2))) : arg);
    }
    return sys::SpawnPlan{fs::path(spawn->program), std::move(args), std::nullopt, {}};
  }
  return std::nullopt;
}

Result<LaunchPlan> plan_for_shortcut(const std::string& name, const std::string& input) {
  // The name is an element of its own, so one containing spaces remains a single argument.
  return run_shortcut_plan({"run", name}, input);
}

Result<LaunchPlan> run_shortcut_plan(std::vector<std::string> args, const std::string& input) {
  // Blank input adds no "-i" at all. Other input is written untrimmed, and a failed write refuses
  // the plan rather than running the shortcut without its input.
  if (!quorvel_core::trim_white_space(input).empty()) {
    auto file = write_shortcut_input(input);
    if (!file) return fail(ErrorCode::io, std::string(texts::kShortcutInputFailed));
    args.push_back("-i");
    args.push_back(text_of(*file));
  }
  return sys::SpawnPlan{fs::path(kShortcutsTool), std::move(args), std::nullopt, {}};
}

Json plan_json(const LaunchPlan& plan) {
  return std::visit(
      [](const auto& p) -> Json {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, sys::OpenUrlPlan>) {
          return Json{{"type", "open_url"}, {"url", p.url}};
        } else if constexpr (std::is_same_v<T, sys::OpenPathPlan>) {
          return Json{{"type", "open_path"}, {"path", text_of(p.path)}};
        } else if constexpr (std::is_same_v<T, sys::OpenWithPlan>) {
          return Json{{"type", "open_with"}, {"app", text_of(p.app)}, {"target", text_of(p.target)}};
        } else if constexpr (std::is_same_v<T, sys::OpenAppPlan>) {
          return Json{{"type", "open_app"}, {"app", text_of(p.app)}, {"args", p.args}};
        } else if constexpr (std::is_same_v<T, sys::SpawnPlan>) {
          // The "cwd" key is present even when no folder is set, with null as its value.
          return Json{{"type", "spawn"},
                      {"program", text_of(p.program)},
                      {"args", p.args},
                      {"cwd", p.cwd ? Json(text_of(*p.cwd)) : Json(nullptr)},
                      {"env", p.env}};
        } else {
          // The last branch takes whatever type is left, so a new plan type needs its own branch
          // above this one.
          return Json{{"type", "terminal"}, {"script", p.script}, {"terminal_app", text_of(p.terminal_app)}};
        }
      },
      plan);
}

std::string plan_line(std::string_view key, const LaunchPlan& plan) {
  // The newline is part of the result, so a caller can write lines one after another without
  // adding a separator.
  return quorvel_core::dump_json(Json{{"key", std::string(key)}, {"plan", plan_json(plan)}}) + "\n";
}

}  // namespace quorvel_mac_core::launch
