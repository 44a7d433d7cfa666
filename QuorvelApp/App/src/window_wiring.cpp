/*
 * Registers the builders for the windows the router can open and holds the host of the
 * settings-side ones. Registration runs before the engine is open, so builders and callbacks look
 * up the host's context when they are used, and do without it while it is empty. The work queue
 * and timers are lent through pointers that own nothing, while the main queue is shared.
 */
#include "wiring.hpp"

#include "quorvel_app/account_views/account_window.hpp"
#include "quorvel_app/manager_views/dialog_file_picker.hpp"
#include "quorvel_app/manager_views/manager_windows.hpp"
#include "quorvel_app/review/data_transfer.hpp"
#include "quorvel_app/review_views/qt_window_desktop.hpp"
#include "quorvel_app/settings_views/windows_host.hpp"

namespace quorvel_app::app {
namespace {

// The parts outlive every window (they belong to the program), so the windows borrow them.
template <class T>
std::shared_ptr<T> borrowed(T& part) {
  // The deleter does nothing, so dropping the last pointer leaves the part alive; the part itself
  // must outlive each copy.
  return std::shared_ptr<T>(&part, [](T*) {});
}

}  // namespace

// Returned by reference so that registerWindows can fill the one holder and main can empty it
// while the application object still stands.
std::shared_ptr<settings_views::WindowsHost>& windowsHost() {
  static std::shared_ptr<settings_views::WindowsHost> host;
  return host;
}

std::shared_ptr<Desktop> makeWindowDesktop() {
  return std::make_shared<review_views::QtWindowDesktop>([](std::function<void(const std::string&)> chosen) {
    // Looked up at each pick because this desktop is made before the host that will hold it.
    // Without a context or engine the picker gets an empty folder list.
    const auto& context = windowsHost() ? windowsHost()->context() : nullptr;
    std::vector<std::filesystem::path> folders;
    if (context && context->engine) folders = manager_views::applicationFolders(*context->engine);
    manager_views::DialogFilePicker(std::move(folders))
        .pick(manager::FilePickerOptions::applications(), std::move(chosen));
  });
}

void registerWindows(const WindowParts& parts) {
  // Settings (0), review (2), onboarding (4) and recovery (5).
  windowsHost() = settings_views::WindowsHost::create(makeWindowDesktop(), parts.loginItem, borrowed(parts.workQueue),
                                                      parts.mainQueue, borrowed(parts.timers), parts.clock);
  windowsHost()->registerWith(parts.registry, account_views::deliverCloudJoin);

  // Command manager (1) and quick editor (3); the engine comes from the router, the export and the import file
  // choice from the settings-side windows' desktop once start-up has filled their context.
  manager::EditorServices editors{nullptr, parts.mainQueue, borrowed(parts.workQueue), borrowed(parts.timers), nullptr,
                                  nullptr, nullptr};
  parts.registry.setBuilder(AppWindow::manager, [editors](const WindowRequest&, WindowRouter& router) {
    manager_views::ManagerWindowHooks hooks;
    // Tested each time a manager window is built. Without a context or its desktop the hooks stay
    // unset, and the window is still made.
    if (const auto& context = windowsHost() ? windowsHost()->context() : nullptr; context && context->desktop) {
      hooks.noOpen = context->noOpen;
      // The engine and desktop are copied into the hook, so a later export does not look up the
      // host again.
      hooks.exporter = [engine = router.engine(), desktop = context->desktop,
                        background = Background::over(editors.workQueue, editors.mainQueue)](bool noOpen,
                                                                                             auto completion) {
        // The two sides use different outcome types: a success is converted, and of a failure only
        // its message is passed on.
        review::exportCommands(engine, noOpen, desktop, background, [completion](const review::ExportOutcome& outcome) {
          completion(outcome ? manager::ExportOutcome(*outcome) : std::unexpected(outcome.error().message));
        });
      };
      hooks.chooseImportFile = [desktop = context->desktop] { return review::chooseImportFile(*desktop); };
    }
    return manager_views::makeManagerWindow(router, editors, std::move(hooks));
  });
  // Unlike the manager's builder, this one needs the request itself, so it is passed through.
  parts.registry.setBuilder(AppWindow::quickEditor, [editors](const WindowRequest& request, WindowRouter& router) {
    return manager_views::makeQuickEditorWindow(request, router, editors);
  });

  // Account and sync (6).
  account_views::registerAccountWindow(parts.registry,
                                       {borrowed(parts.workQueue), parts.mainQueue, borrowed(parts.timers), nullptr});
}

}  // namespace quorvel_app::app
