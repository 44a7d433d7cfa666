/*
 * Carries out launch plans and list queries, and turns each failed launch into an error with a
 * sentence for the user. URLs, plain paths and reveal go to the workspace; plans that name an
 * application go through the open tool; programs are started directly; a script is first written
 * to a command file that the open tool hands to the terminal. Programs and command files each
 * leave a detached thread behind that outlives the call, so those threads hold copies and never
 * refer to the caller's objects.
 */
#include "quorvel_mac_sys/platform.hpp"

#include <cstdlib>
#include <thread>
#include <type_traits>
#include <utility>

#include "process.hpp"
#include "quorvel_mac_sys/paths.hpp"
#include "quorvel_mac_sys/text.hpp"
#include "texts.hpp"

namespace quorvel_mac_sys {
namespace {

LaunchError io_error(std::string message) { return LaunchError{LaunchErrorCode::io, std::move(message)}; }

// The failure names the missing tool, so a machine without it is told what to install.
LaunchError io_error(std::string message, const fs::path& missing_tool) {
  return io_error(std::move(message) + fill(texts::tool_missing, {lossy_utf8(missing_tool.native())}));
}

}  // namespace

// The workspace is used without a null test, so the caller must supply one.
MacPlatform::MacPlatform(PlatformTools tools, std::shared_ptr<Workspace> workspace)
    : tools_(std::move(tools)), workspace_(std::move(workspace)) {}

std::optional<std::uint32_t> MacPlatform::mount_flags(std::string_view path) const {
  // The qualified name reaches the free function; a bare mount_flags would find this member and
  // call itself without end.
  return quorvel_mac_sys::mount_flags(path);
}

std::vector<std::string> MacPlatform::shortcut_names() const {
  const auto output = run_with_timeout(tools_.shortcuts, "list", tools_.list_wait);
  // A tool that is missing, fails or runs out of time gives an empty list, which the caller cannot
  // tell from having no shortcuts.
  return output ? parse_shortcut_list(*output) : std::vector<std::string>{};
}

std::vector<fs::path> MacPlatform::spotlight_app_paths() const {
  const char* home = std::getenv("HOME");
  const auto output =
      run_with_timeout(tools_.mdfind, "kMDItemContentType == 'com.apple.application-bundle'", tools_.list_wait);
  if (!output) return {};
  // With HOME unset, "/" makes the per-user root "/Applications", which is a default root already,
  // so nothing more is filtered out.
  return filter_spotlight_paths(*output, home != nullptr ? fs::path(home) : fs::path("/"));
}

std::optional<std::string> MacPlatform::app_path_for_bundle_id(const std::string& bundle_id) const {
  return workspace_->app_path_for_bundle_id(bundle_id);
}

// The last branch takes TerminalPlan by elimination. Another type added to the variant would land
// there and fail to compile until it gets a branch of its own.
std::expected<void, LaunchError> MacPlatform::open(const LaunchPlan& plan) const {
  return std::visit(
      [this](const auto& p) -> std::expected<void, LaunchError> {
        using Plan = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<Plan, OpenUrlPlan>) {
          const OpenResult result = workspace_->open_url(p.url);
          // Malformed text has to be caught before opened_or_failed, which reports whatever was
          // not opened as an io error.
          if (result == OpenResult::malformed) {
            return std::unexpected(LaunchError{LaunchErrorCode::invalid_argument, texts::bad_url});
          }
          return opened_or_failed(result, fill(texts::cannot_open, {p.url}));
        } else if constexpr (std::is_same_v<Plan, OpenPathPlan>) {
          return opened_or_failed(workspace_->open_file(p.path), fill(texts::cannot_open, {plan_display_name(p.path)}));
        } else if constexpr (std::is_same_v<Plan, OpenWithPlan>) {
          // Dereferencing is sound because open_command_args has a value for exactly the two plan
          // types that are passed to it here.
          return run_open(tools_, *open_command_args(p),
                          fill(texts::cannot_open_with, {plan_display_name(p.app), plan_display_name(p.target)}));
        } else if constexpr (std::is_same_v<Plan, OpenAppPlan>) {
          return run_open(tools_, *open_command_args(p), fill(texts::cannot_open, {plan_display_name(p.app)}));
        } else if constexpr (std::is_same_v<Plan, SpawnPlan>) {
          return spawn_detached(p);
        } else {
          return run_in_terminal(tools_, p);
        }
      },
      plan);
}

std::expected<void, LaunchError> MacPlatform::opened_or_failed(OpenResult result, std::string message) const {
  if (result == OpenResult::opened) return {};
  if (result == OpenResult::tool_missing) return std::unexpected(io_error(std::move(message), tools_.xdg_open));
  return std::unexpected(io_error(std::move(message)));
}

// Said as a launch of the same path says it, so that Return and ⌘Return fail alike.
std::expected<void, LaunchError> MacPlatform::reveal(const fs::path& path) const {
  return opened_or_failed(workspace_->reveal(path), fill(texts::cannot_open, {plan_display_name(path)}));
}

// "/Applications/Foo.app" is shown as "Foo"; "/" and a path ending in ".." have no file name and
// are shown whole. The result is for messages only, since ill-formed bytes have been replaced.
std::string plan_display_name(const fs::path& path) {
  if (auto stem = file_stem_of(path)) return lossy_utf8(*stem);
  return lossy_utf8(path.native());
}

std::expected<void, LaunchError> run_open(const PlatformTools& tools, const std::vector<std::string>& args,
                                          const std::string& message) {
  // Tested first because run_accepting returns the same false for a tool that cannot start and one
  // that reports failure, and only the former should be named as missing.
  if (!detail::is_executable(tools.open)) return std::unexpected(io_error(message, tools.open));
  if (detail::run_accepting(tools.open.native(), args, tools.open_wait)) return {};
  return std::unexpected(io_error(message));
}

std::optional<std::vector<std::string>> open_command_args(const LaunchPlan& plan) {
  if (const auto* with = std::get_if<OpenWithPlan>(&plan)) {
    return std::vector<std::string>{"-a", lossy_utf8(with->app.native()), lossy_utf8(with->target.native())};
  }
  if (const auto* app = std::get_if<OpenAppPlan>(&plan)) {
    std::vector<std::string> args{"-a", lossy_utf8(app->app.native())};
    if (!app->args.empty()) {
      // The open tool passes what follows --args to the application, so this must come after its
      // own options. Without arguments the flag is left out.
      args.emplace_back("--args");
      args.insert(args.end(), app->args.begin(), app->args.end());
    }
    return args;
  }
  return std::nullopt;
}

// Success means that the program was started. Its later exit status is collected but not looked
// at, so a program that fails at once still counts as launched.
std::expected<void, LaunchError> spawn_detached(const SpawnPlan& plan) {
  detail::ChildRequest request;
  request.program = plan.program.native();
  request.args = plan.args;
  if (plan.cwd) request.cwd = plan.cwd->native();
  request.env_overrides = plan.env;
  const auto child = detail::start_child(request);
  if (!child) return std::unexpected(io_error(fill(texts::cannot_run, {plan_display_name(plan.program)})));
  const pid_t pid = child->pid;
  // Without the reaper the child stays a zombie after it ends; the launch itself has still happened.
  detail::start_named_thread("quorvel-reaper", [pid] { detail::reap(pid); });
  return {};
}

std::expected<void, LaunchError> run_in_terminal(const PlatformTools& tools, const TerminalPlan& plan) {
  const auto file = write_command_file(temporary_folder(), plan.script);
  if (!file) return std::unexpected(io_error(texts::cannot_prepare_script));
  const auto lifetime = tools.command_file_lifetime;
  // Started before the open tool runs, so the file is removed even when that launch fails. The
  // lifetime therefore counts from here and has to cover the tool's own wait (10 s of the default
  // 60 s) as well as the terminal's reading. Removal cannot simply follow run_open, whose return
  // does not show that the script has been read.
  detail::start_named_thread("quorvel-command-file", [path = *file, lifetime] {
    std::this_thread::sleep_for(lifetime);
    std::error_code ignored;
    fs::remove(path, ignored);
  });
  return run_open(tools, {"-a", lossy_utf8(plan.terminal_app.native()), lossy_utf8(file->native())},
                  fill(texts::cannot_run_in_terminal, {plan_display_name(plan.terminal_app)}));
}

}  // namespace quorvel_mac_sys
