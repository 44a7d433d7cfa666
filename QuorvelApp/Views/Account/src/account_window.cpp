// The account window as the router sees it, and its registration.
#include <QCoreApplication>
#include <QFileDialog>
#include <QVBoxLayout>

#include "quorvel_app/account_views/account_window.hpp"
#include "quorvel_app/shell/json_rules.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/notifications.hpp"
#include "quorvel_app/shell/sync_status.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::account_views {

namespace {

// The model of the open account window, for the review window's cloud-join answer.
std::weak_ptr<account::AccountModel>& openModel() {
  // Held weakly, so this global does not prolong the model's life. Each makeAccountWindow call
  // overwrites it, so the latest window's model is the one found.
  static std::weak_ptr<account::AccountModel> model;
  return model;
}

// Starts at index 1 because the first argument is the program's own name.
LaunchOptions programOptions() {
  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  return LaunchOptions::parse(arguments);
}

// The confirming action of a held close, told apart from the window's other prompts by its type.
struct HeldClose {
  std::function<void()> close;
  void operator()() const { close(); }
};

// Ties the model to the router's close sequence and to the notification centre. The observers are
// registered in the constructor and removed in willClose or, failing that, in the destructor.
class AccountWindow : public shell_views::RoutedWidgetWindow {
 public:
  AccountWindow(std::unique_ptr<QWidget> widget, AccountView& view, WindowRouter& router)
      : RoutedWidgetWindow(std::move(widget), router), view_(view), model_(view.model().shared_from_this()) {
    auto& center = NotificationCenter::shared();
    // The observers capture a weak pointer, so the shared centre does not own the model, and a
    // notification that arrives after the model is gone does nothing.
    std::weak_ptr<account::AccountModel> weak = model_;
    observers_.push_back(center.observe(notification::accountChanged, [weak](const std::any&) {
      if (auto model = weak.lock()) model->refresh();
    }));
    observers_.push_back(center.observe(notification::syncStatus, [weak](const std::any& object) {
      // The pointer form of any_cast gives null for another payload type instead of throwing, so
      // such a notification is ignored.
      const auto* status = std::any_cast<SyncStatus>(&object);
      if (!status) return;
      if (auto model = weak.lock()) model->syncStatusChanged(*status);
    }));
  }
  ~AccountWindow() override { removeObservers(); }

  bool holdClose(const std::function<void()>& confirmedClose) override {
    const bool held = model_->holdClose(HeldClose{confirmedClose});
    // Shows the prompt at once instead of on the next turn of the event loop.
    if (held) view_.refreshNow();
    return held;
  }
  // The prompt on display is the close's while its confirming action is the one holdClose gave.
  bool isHoldingClose() const override {
    const auto& shown = model_->confirm();
    // target finds the action only while the std::function holds a HeldClose itself. Wrapping it
    // in a lambda on the way would make this return false with the close prompt on display.
    return shown && shown->action.target<HeldClose>() != nullptr;
  }

  void willClose() override {
    model_->windowClosed();
    view_.clearFields();
    removeObservers();
  }

 private:
  void removeObservers() {
    for (auto token : observers_) NotificationCenter::shared().remove(token);
    // Emptying the list makes a second call harmless: the destructor runs this again after
    // willClose.
    observers_.clear();
  }

  // The view is a child of the widget owned by the base class, which is destroyed after these
  // members, so the reference stays valid for this object's lifetime.
  AccountView& view_;
  std::shared_ptr<account::AccountModel> model_;
  std::vector<NotificationCenter::Token> observers_;
};

}  // namespace

std::unique_ptr<RouterWindow> makeAccountWindow(WindowRouter& router, const AccountWindowServices& services) {
  auto context = account::AccountModelContext::standard(
      router.engine(), *services.workQueue, *services.mainQueue, *services.timers,
      services.clipboard ? services.clipboard : makeSystemClipboard());
  if (AppMode::isDev()) {
    const auto options = programOptions();
    context.plainSecrets = options.debugPlainSecrets;
    context.debugPickFolder = options.debugPickFolder;
  }
  auto model = account::AccountModel::create(std::move(context));
  // The model stores this callback, so it holds the router weakly; once the router is gone, a
  // request for the review window is dropped.
  std::weak_ptr<WindowRouter> weakRouter = router.weak_from_this();
  model->openReview = [weakRouter](const std::string& reviewState) {
    if (auto router = weakRouter.lock()) router->show(AppWindow::review, ReviewReply{reviewState});
  };
  openModel() = model;
  // The view does not exist yet. Its constructor connects to the model's changes and then reads
  // the current state, so a change made before that is still shown.
  model->refresh();

  const WindowSpec spec = windowSpec(AppWindow::account);
  auto widget = std::make_unique<QWidget>();
  widget->setWindowTitle(QString::fromStdString(spec.title));
  widget->setObjectName(QString::fromStdString(spec.identifier));
  widget->setAccessibleName(QString::fromStdString(spec.identifier));
  widget->resize(spec.width, spec.height);
  widget->setMinimumSize(spec.minWidth.value_or(680), spec.minHeight.value_or(480));
  // The widget owns the view through Qt parenting, so the raw pointer needs no delete.
  auto* view = new AccountView(model, widget.get());
  auto* layout = new QVBoxLayout(widget.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  // The save panel of the recovery key.
  model->pickSavePath = [view](const std::string& defaultName, std::function<void(std::string)> chosen) {
    const auto path = QFileDialog::getSaveFileName(view, QString(), QString::fromStdString(defaultName));
    // A cancelled dialog returns an empty path, and then chosen is not called.
    if (!path.isEmpty()) chosen(path.toStdString());
  };
  return std::make_unique<AccountWindow>(std::move(widget), *view, router);
}

void registerAccountWindow(shell_views::WindowRegistry& registry, AccountWindowServices services) {
  // The services are captured by value, so the builder keeps them alive for each window it makes
  // later.
  registry.setBuilder(AppWindow::account, [services](const WindowRequest&, WindowRouter& router) {
    return makeAccountWindow(router, services);
  });
}

void deliverCloudJoin(const nlohmann::json& cloud) {
  // The locked pointer keeps the model alive until restoreFinished returns, even if the window
  // closes meanwhile.
  auto model = openModel().lock();
  if (!model) return;
  auto join = json_rules::decode<account::CloudJoin>(cloud);
  if (join) model->restoreFinished(*join);
}

}  // namespace quorvel_app::account_views
