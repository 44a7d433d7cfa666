#pragma once
// The account window (route 6): AccountView over a fresh AccountModel each time the router builds it, the
// notifications it follows while open, and its registration with the router's window registry.

#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/window_router.hpp"
#include "quorvel_app/shell/work_queue.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"

class QScrollArea;
class QVBoxLayout;

namespace quorvel_app::kit {
class Confirmation;
}  // namespace quorvel_app::kit

namespace quorvel_app::account_views {

class AccountPageWidget;

// The system clipboard for the recovery key (marked secret for clipboard managers).
std::shared_ptr<account::SecretClipboard> makeSystemClipboard();

// The window's content: header, notice bar, the current page, the confirmation dialog and the toast.
class AccountView : public QWidget {
 public:
  explicit AccountView(std::shared_ptr<account::AccountModel> model, QWidget* parent = nullptr);
  ~AccountView() override;

  account::AccountModel& model() { return *model_; }
  // Re-reads the model now (changes are otherwise picked up on the next turn of the event loop).
  void refreshNow();
  // Empties every field (typed secrets included).
  void clearFields();
  kit::Confirmation* confirmDialog() const { return dialog_; }

 private:
  void scheduleRefresh();
  void showPage();
  void showConfirm();
  // Gives the keyboard back to a control that lost it while it was disabled for its own work, once it is enabled
  // again and the keyboard has not moved on since; `focused` had it before this refresh.
  void handBackKeyboard(QWidget* focused, bool byKeyboard);

  std::shared_ptr<account::AccountModel> model_;
  account::ChangeSignal::Token token_ = 0;
  bool refreshQueued_ = false;
  QWidget* unavailable_ = nullptr;
  QWidget* normal_ = nullptr;
  QWidget* back_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* email_ = nullptr;
  QWidget* logout_ = nullptr;
  QVBoxLayout* infoSlot_ = nullptr;
  QWidget* infoBar_ = nullptr;
  std::optional<account::AccountNotice> shownInfo_;
  QScrollArea* scroll_ = nullptr;
  AccountPageWidget* page_ = nullptr;
  std::optional<account::AccountPage> shownPage_;
  bool shownAsOverview_ = false;
  kit::Confirmation* dialog_ = nullptr;
  QPointer<QWidget> parked_;
  QPointer<QWidget> parkedAt_;
  bool parkedByKeyboard_ = false;
};

struct AccountWindowServices {
  std::shared_ptr<WorkQueue> workQueue;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<Timers> timers;
  std::shared_ptr<account::SecretClipboard> clipboard;  // none: the system clipboard
};

// The window for the router. --debug-plain-secrets and --debug-pick-folder are read from the program's arguments
// and honoured only in the development mode.
std::unique_ptr<RouterWindow> makeAccountWindow(WindowRouter& router, const AccountWindowServices& services);
void registerAccountWindow(shell_views::WindowRegistry& registry, AccountWindowServices services);

// The review window's answer after applying a cloud restore (the "cloud" member of its reply): handed to the open
// account window's model; a member that does not decode, or no open window, drops it silently.
void deliverCloudJoin(const nlohmann::json& cloud);

}  // namespace quorvel_app::account_views
