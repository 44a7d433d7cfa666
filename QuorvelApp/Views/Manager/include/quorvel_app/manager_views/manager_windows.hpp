#pragma once
// The router's windows of this area: the command manager (route 1) and the quick editor (route 3). The app
// registers both builders with its window factory.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/manager/editor_services.hpp"
#include "quorvel_app/manager/manager_model.hpp"
#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::manager_views {

// What the manager window needs beyond the editor services.
struct ManagerWindowHooks {
  bool noOpen = false;
  // Exports the library (the data transfer's export); without it "导出" does nothing.
  std::function<void(bool noOpen, std::function<void(manager::ExportOutcome)> completion)> exporter;
  // Asks for one export file to import; by default the desktop's open dialog.
  std::function<std::optional<std::string>()> chooseImportFile;
};

// The services the windows stand on, for the router's engine: queues, timers, look-ups, picker, notifications.
// Missing look-ups and picker are the desktop's (application bundles on disk, the open dialog), both over the
// folders the engine's catalogue scans.
manager::EditorServices windowServices(const WindowRouter& router, manager::EditorServices base);

// The folders the engine's catalogue scans for applications (those that exist and are switched on); the usual
// application folders when the catalogue cannot say.
std::vector<std::filesystem::path> applicationFolders(const Engine& engine);

// Route 1: a new ManagerModel over the router's engine, with the router's hooks (account window, review of
// dropped files and of export files); a close with unsaved edits asks first.
std::unique_ptr<RouterWindow> makeManagerWindow(WindowRouter& router, manager::EditorServices services,
                                                ManagerWindowHooks hooks);

// Route 3: a QuickEditorModel loaded at once with the request; saving closes the window and reports the alias to
// the router, cancelling closes it. Nothing for a request that is no quick-editor request.
std::unique_ptr<RouterWindow> makeQuickEditorWindow(const WindowRequest& request, WindowRouter& router,
                                                    manager::EditorServices services);

// The desktop's dialog for one export file ("选择 Quorvel 导出的 commands.json 或 quorvel.db").
std::optional<std::string> chooseImportFileWithDialog();

}  // namespace quorvel_app::manager_views
