#pragma once
// The one object behind the account window: every value its pages show or edit, the one driver of their engine
// calls (one at a time), the notice bar, and the page routing from the engine's account state. Main thread only;
// engine work runs through `schedule` and comes back through `deliver`.
//
// Create with AccountModel::create: deferred work and confirmation actions hold the model weakly.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/account/account_page.hpp"
#include "quorvel_app/account/account_records.hpp"
#include "quorvel_app/account/observed.hpp"
#include "quorvel_app/account/secret_clipboard.hpp"
#include "quorvel_app/account/secret_string.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/toast_model.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::account {

using Job = std::function<void()>;

// The value of a call whose reply carries no data.
struct Ok {};
inline EngineResult<Ok> okOnly(EngineResult<void> result) {
  if (!result) return std::unexpected(result.error());
  return Ok{};
}

struct AccountModelContext {
  std::shared_ptr<const Engine> engine;
  std::function<void(Job)> schedule;  // runs a job off the main thread
  std::function<void(Job)> deliver;   // runs a job on the main thread
  Timers* timers = nullptr;           // the resend countdown, toasts, the clipboard's time limit
  std::shared_ptr<SecretClipboard> clipboard;
  bool plainSecrets = false;
  std::optional<std::string> debugPickFolder;

  // schedule = user-initiated work queue, deliver = main queue.
  static AccountModelContext standard(std::shared_ptr<const Engine> engine, WorkQueue& work, MainQueue& main,
                                      Timers& timers, std::shared_ptr<SecretClipboard> clipboard);
};

// The trimming of typed input: Unicode space separators and tabs at both ends, never line breaks.
std::string trimBlanks(std::string_view text);
std::string asciiLower(std::string_view text);

struct SameCheck {
  bool operator()(const std::optional<PasswordCheck>& a, const std::optional<PasswordCheck>& b) const {
    return a.has_value() == b.has_value() && (!a || samePasswordCheck(*a, *b));
  }
};
struct SameOptions {
  bool operator()(const std::optional<RestoreOptions>& a, const std::optional<RestoreOptions>& b) const {
    return a.has_value() == b.has_value() && (!a || sameRestoreOptions(*a, *b));
  }
};

class AccountModel : public std::enable_shared_from_this<AccountModel> {
  struct Private {};

 public:
  static std::shared_ptr<AccountModel> create(AccountModelContext context);
  AccountModel(Private, AccountModelContext context);
  ~AccountModel();
  AccountModel(const AccountModel&) = delete;
  AccountModel& operator=(const AccountModel&) = delete;

  // Observers of every observed property below.
  ChangeSignal& changes() { return changes_; }

  bool plainSecrets() const { return context_.plainSecrets; }
  const std::optional<std::string>& debugPickFolder() const { return context_.debugPickFolder; }
  ToastModel& toast() { return toast_; }
  std::int64_t overviewGeneration() const { return overviewGeneration_; }

  // Set by the router: opens the import review for the bytes of a "review.state" reply.
  std::function<void(const std::string& reviewState)> openReview;
  // Set by the window: asks where to save the recovery key (default file name given); calls back with the chosen
  // path, or not at all when the user cancels.
  std::function<void(const std::string& defaultName, std::function<void(std::string path)> chosen)> pickSavePath;

  // ---- window ----
  Observed<std::optional<AccountState>> state{changes_};
  Observed<AccountPage> page{changes_, AccountPage::login};
  Observed<bool> busy{changes_};
  Observed<std::optional<AccountNotice>> info{changes_};
  Observed<std::optional<AccountConfirm>, NeverEqual> confirm{changes_};
  // ---- sign-in ----
  Observed<std::string> email{changes_};
  Observed<SecretString> code{changes_};
  Observed<SecretString> loginPassword{changes_};
  Observed<bool> usePassword{changes_};
  Observed<std::optional<std::string>> codeSentTo{changes_};
  Observed<std::int64_t> countdown{changes_};
  Observed<std::optional<std::string>> loginActionText{changes_};
  // ---- set-up ----
  Observed<std::int64_t> setupStep{changes_};
  Observed<SecretString> setupPassword{changes_};
  Observed<SecretString> setupPasswordConfirm{changes_};
  Observed<std::optional<PasswordCheck>, SameCheck> strength{changes_};
  Observed<std::optional<RecoveryKey>> recovery{changes_};
  Observed<std::vector<SecretString>> typed{changes_, std::vector<SecretString>(4)};
  Observed<std::string> deviceName{changes_};
  Observed<bool> setupLoading{changes_};
  Observed<bool> renewing{changes_};
  // ---- unlock ----
  Observed<SecretString> unlockPassword{changes_};
  Observed<SecretString> unlockRecovery{changes_};
  Observed<bool> useRecovery{changes_};
  Observed<bool> askFreshName{changes_};
  Observed<std::string> freshName{changes_};
  Observed<bool> unlockLoading{changes_};
  // ---- overview ----
  Observed<std::optional<AccountOverview>> overview{changes_};
  Observed<std::optional<SyncStatus>> status{changes_};
  // ---- devices ----
  Observed<std::optional<DeviceList>> devices{changes_};
  Observed<bool> devicesLoading{changes_};
  Observed<bool> devicesLoaded{changes_};
  Observed<bool> oldestFirst{changes_};
  Observed<std::optional<std::string>> renameId{changes_};
  Observed<std::string> renameText{changes_};
  // ---- history ----
  Observed<std::optional<AccountHistory>> history{changes_};
  Observed<bool> historyLoading{changes_};
  Observed<bool> historyLoaded{changes_};
  // ---- restore ----
  Observed<std::int64_t> restoreStep{changes_};
  Observed<std::optional<RestoreSources>> sources{changes_};
  Observed<std::optional<std::int64_t>> sourceIndex{changes_};
  Observed<std::vector<VersionRow>> versions{changes_};
  Observed<std::int64_t> versionIndex{changes_};
  Observed<std::optional<RestoreOptions>, SameOptions> options{changes_};
  Observed<bool> takeover{changes_};
  Observed<bool> replace{changes_};
  Observed<bool> restoreLoading{changes_};
  Observed<bool> restoreLoaded{changes_};
  Observed<std::string> restoreLoadingMessage{changes_};
  // ---- security ----
  Observed<bool> securityVerified{changes_};
  Observed<SecretString> securityVerifyPassword{changes_};
  Observed<SecretString> securityVerifyRecovery{changes_};
  Observed<bool> securityVerifyUseRecovery{changes_};
  Observed<bool> securityVerifying{changes_};
  Observed<SecretString> newPassword{changes_};
  Observed<SecretString> newPasswordConfirm{changes_};
  Observed<std::string> deleteEmail{changes_};

  // ---- computed ----
  bool showsOverview() const;
  bool resendLocked() const;
  bool canCreateKeys() const;
  bool deleteEmailMatches() const;

  // ---- shared machinery ----
  // Runs one engine call with the busy guard; a second call while one is in flight is ignored.
  template <class T>
  void run(std::function<EngineResult<T>(const Engine&)> work, Job begin, Job end, std::function<void(T)> done);
  void handle(const EngineError& failure);
  void refresh();
  void apply(const AccountState& s);
  void resetSecrets();
  void resetCloudData();
  void resetSecurity();
  void loadOverview();
  void backToOverview();
  void setTyped(std::size_t index, SecretString text);

  // ---- sign-in ----
  void sendCode();
  void startCountdown(std::int64_t seconds);
  void verifyCode();
  void loginWithPassword();
  void loginSucceeded(const AccountState& s);
  void logout();
  void discardRecovery();

  // ---- set-up ----
  void checkPassword(const SecretString& password, const SecretString& again);
  void createKeys();
  void copyRecoveryKey();
  void saveRecoveryKeyFile();
  void confirmRecovery();
  void finishSetup();

  // ---- unlock ----
  void unlock();
  void startFresh();
  void offerFreshStart();

  // ---- overview ----
  void syncNow();
  void confirmDisableSync();
  void enableSync();

  // ---- devices ----
  void openDevices();
  void loadDevices();
  void toggleSort();
  void startRename(const DeviceRow& row);
  void cancelRename();
  void saveRename();
  void confirmRemoveDevice(const DeviceRow& row);
  void confirmDeleteDeviceData(const DeviceRow& row);

  // ---- history and restore ----
  void openHistory();
  // The group and snapshot clicked; they are checked again against the freshly read sources and versions.
  void restoreFromHistory(const HistoryGroup& group, const HistorySnapshot& snapshot);
  void openRestore();
  void restoreNext();
  void restoreBack();
  void applyOptions(const RestoreOptions& o);
  void startRestore();
  void restoreFinished(const CloudJoin& join);

  // ---- security ----
  void openSecurity();
  void verifySecret();
  void changePassword();
  void confirmNewRecoveryKey();
  void renewRecoveryKey();
  void confirmDeleteAccount();
  void deleteAccount(std::optional<std::string> email);

  // ---- the window's life ----
  // The prompt before a close while a recovery key is unconfirmed: sets `confirm` and answers true; false when
  // nothing is held. `confirmedClose` is the dialog's confirming action.
  bool holdClose(std::function<void()> confirmedClose);
  // The window closed: secrets cleared, renaming ended, the pending key dropped in the engine, the copied key taken
  // off the clipboard. Keys that arrive later are wiped and dropped.
  void windowClosed();
  bool isClosed() const { return closed_; }
  // Sync-status notification: take the status; reload the overview after a successful run.
  void syncStatusChanged(const SyncStatus& s);

 private:
  bool requireVerified();
  void showToast(std::string_view text);
  void tick();
  void clearCopiedKey();
  void takeRecoveryKey(RecoveryKey key);
  void signOutNow();
  template <class T>
  void background(std::function<EngineResult<T>(const Engine&)> work,
                  std::function<void(AccountModel&, EngineResult<T>)> onMain);

  AccountModelContext context_;
  ChangeSignal changes_;
  ToastModel toast_;
  std::int64_t overviewGeneration_ = 0;
  std::int64_t checkGeneration_ = 0;
  TimerHandle countdownTimer_;
  TimerHandle clipboardTimer_;
  SecretString copiedKey_;
  bool closed_ = false;
};

// ---- template members ----

template <class T>
void AccountModel::background(std::function<EngineResult<T>(const Engine&)> work,
                              std::function<void(AccountModel&, EngineResult<T>)> onMain) {
  auto engine = context_.engine;
  auto deliver = context_.deliver;
  auto self = shared_from_this();
  context_.schedule([engine, deliver, self, work = std::move(work), onMain = std::move(onMain)]() mutable {
    auto outcome = std::make_shared<EngineResult<T>>(work(*engine));
    deliver([self, outcome, onMain = std::move(onMain)]() { onMain(*self, std::move(*outcome)); });
  });
}

template <class T>
void AccountModel::run(std::function<EngineResult<T>(const Engine&)> work, Job begin, Job end,
                       std::function<void(T)> done) {
  if (busy()) return;
  busy.set(true);
  info.set(std::nullopt);
  if (begin) begin();
  background<T>(std::move(work),
                [end = std::move(end), done = std::move(done)](AccountModel& model, EngineResult<T> outcome) {
                  model.busy.set(false);
                  if (end) end();
                  if (outcome) {
                    done(std::move(*outcome));
                  } else {
                    model.handle(outcome.error());
                  }
                });
}

}  // namespace quorvel_app::account
