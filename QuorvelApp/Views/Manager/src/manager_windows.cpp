/*
 * Builds the manager window and the quick editor window for a router. Each builder fills in the
 * services the caller left empty, makes a model over them, puts a view on that model and wraps the
 * view as a routed window. The callbacks hold the router weakly, so one that fires after the
 * router is gone does nothing. The file dialog at the end is the import chooser used when the
 * hooks bring none.
 */
#include "quorvel_app/manager_views/manager_windows.hpp"

#include <QFileDialog>

#include "quorvel_app/kit/window_frame.hpp"
#include "quorvel_app/manager_views/bundle_app_lookup.hpp"
#include "quorvel_app/manager_views/dialog_file_picker.hpp"
#include "quorvel_app/manager_views/manager_view.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"
#include "quorvel_app/manager_views/quick_editor_view.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::manager_views {

namespace {

void applyWindowLook(QWidget& widget, const WindowSpec& look) {
  widget.setWindowTitle(QString::fromStdString(look.title));
  widget.setObjectName(QString::fromStdString(look.identifier));
  widget.setAccessibleName(QString::fromStdString(look.identifier));
  kit::applyWindowFrame(widget, look);
}

// The manager's window: a close with unsaved edits is held as the model's pending action.
class ManagerRouterWindow : public shell_views::RoutedWidgetWindow {
 public:
  ManagerRouterWindow(std::unique_ptr<QWidget> widget, WindowRouter& router, std::weak_ptr<manager::ManagerModel> model)
      : RoutedWidgetWindow(std::move(widget), router), model_(std::move(model)) {}

  // True means the model took the close over and keeps confirmedClose; once the model is gone
  // nothing is held.
  bool holdClose(const std::function<void()>& confirmedClose) override {
    auto model = model_.lock();
    return model && model->holdClose(confirmedClose);
  }
  // Another kind of pending action does not count as a held close, hence the check of the
  // variant's alternative.
  bool isHoldingClose() const override {
    auto model = model_.lock();
    return model && model->pending() && std::holds_alternative<manager::PendingClose>(*model->pending());
  }

 private:
  std::weak_ptr<manager::ManagerModel> model_;
};

}  // namespace

// Keeps the catalogue roots that both exist and are enabled. An unavailable status and a filter
// that leaves nothing end alike: with one root disabled and one missing, the list is empty and the
// default roots are returned.
std::vector<std::filesystem::path> applicationFolders(const Engine& engine) {
  std::vector<std::filesystem::path> folders;
  if (auto status = calls::catalogStatus(engine))
    for (const auto& root : status->roots)
      if (root.exists && root.enabled) folders.emplace_back(root.path);
  return folders.empty() ? BundleAppLookup::defaultRoots() : folders;
}

manager::EditorServices windowServices(const WindowRouter& router, manager::EditorServices base) {
  // The engine comes first, because the folder query and the catalogue titles below use it.
  if (!base.engine) base.engine = router.engine();
  // The catalogue is asked only when a service that needs the folders is absent.
  if (!base.apps || !base.picker) {
    auto folders = applicationFolders(*base.engine);
    if (!base.apps) {
      // The folders are passed without a move here, since the picker below may still need them.
      base.apps = std::make_shared<BundleAppLookup>(folders, BundleAppLookup::readPlistFile,
                                                    BundleAppLookup::catalogueTitles(base.engine));
    }
    if (!base.picker) base.picker = std::make_shared<DialogFilePicker>(std::move(folders));
  }
  if (!base.notifications) base.notifications = &NotificationCenter::shared();
  return base;
}

std::unique_ptr<RouterWindow> makeManagerWindow(WindowRouter& router, manager::EditorServices services,
                                                ManagerWindowHooks hooks) {
  auto model = manager::ManagerModel::make(windowServices(router, std::move(services)));
  // shared_from_this needs a router already owned by a shared_ptr; otherwise it throws
  // std::bad_weak_ptr.
  std::weak_ptr<WindowRouter> weakRouter = router.shared_from_this();
  model->noOpen = hooks.noOpen;
  model->exporter = std::move(hooks.exporter);
  model->openAccount = [weakRouter] {
    if (auto r = weakRouter.lock()) r->show(AppWindow::account);
  };
  // The review opens later, off the main thread; a failure then shows in the manager's error bar.
  model->openReview = [weakRouter, weakModel = std::weak_ptr<manager::ManagerModel>(model)](
                          const std::vector<std::string>& paths) -> std::optional<EngineError> {
    if (auto r = weakRouter.lock()) {
      // The model stores the enclosing callback, so a strong model pointer in it would form a
      // cycle and keep the model alive.
      r->openReviewDroppedPaths(paths, [weakModel](const EngineError& error) {
        if (auto m = weakModel.lock()) m->setError(error.message);
      });
    }
    return std::nullopt;
  };
  model->openImport = [weakRouter](const std::string& path) -> std::optional<EngineError> {
    auto r = weakRouter.lock();
    return r ? r->openReviewImportFile(path) : std::nullopt;
  };
  // An empty hook selects the modal dialog.
  auto chooser = hooks.chooseImportFile ? std::move(hooks.chooseImportFile) : chooseImportFileWithDialog;
  auto view = std::make_unique<ManagerView>(model, std::move(chooser));
  applyWindowLook(*view, windowSpec(AppWindow::manager));
  return std::make_unique<ManagerRouterWindow>(std::move(view), router, model);
}

std::unique_ptr<RouterWindow> makeQuickEditorWindow(const WindowRequest& request, WindowRouter& router,
                                                    manager::EditorServices services) {
  const auto* quick = std::get_if<QuickEditorRequest>(&request);
  // A request of another kind yields no window, and no model is made for it.
  if (!quick) return nullptr;
  auto model = manager::QuickEditorModel::make(windowServices(router, std::move(services)));
  // Loading precedes the view, whose constructor reads the model and focuses the alias only if a
  // draft is already there.
  model->load(*quick);
  std::weak_ptr<WindowRouter> weakRouter = router.shared_from_this();
  auto onSaved = [weakRouter](const std::string& alias) {
    if (auto r = weakRouter.lock()) r->commandSaved(alias);
  };
  auto onCancel = [weakRouter] {
    if (auto r = weakRouter.lock()) r->closeWindow(AppWindow::quickEditor);
  };
  auto view = std::make_unique<QuickEditorView>(model, onSaved, onCancel);
  applyWindowLook(*view, windowSpec(AppWindow::quickEditor, request));
  return std::make_unique<shell_views::RoutedWidgetWindow>(std::move(view), router);
}

// Blocks in the dialog's own event loop until it ends; cancelling and an empty selection both give
// nullopt.
std::optional<std::string> chooseImportFileWithDialog() {
  QFileDialog dialog(nullptr, QString::fromUtf8(texts::importPrompt));
  dialog.setObjectName(QString::fromUtf8(ids::filePicker));
  // With Qt's own dialog, the object name set above belongs to the widget that is on screen.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QString::fromUtf8(texts::importFilter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace quorvel_app::manager_views
