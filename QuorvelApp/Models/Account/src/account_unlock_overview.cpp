// Unlocking, the first choice of a Mac that is not yet a sync device, and the overview's sync switches.
#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "secret_calls.hpp"

namespace quorvel_app::account {

// Unlocks with either the password or the recovery key, sending just the one the user selected.
void AccountModel::unlock() {
  // Mode and secret are read together up front, so switching the input while the call runs cannot
  // pair one mode with the other's secret.
  const bool withRecovery = useRecovery();
  const auto secret = withRecovery ? unlockRecovery() : unlockPassword();
  run<AccountState>(
      [withRecovery, secret](const Engine& e) {
        nlohmann::json params =
            withRecovery ? nlohmann::json{{"recovery_key", secret.str()}} : nlohmann::json{{"password", secret.str()}};
        return callWiping<AccountState>(e, "account.unlock", std::move(params));
      },
      [this] { unlockLoading.set(true); }, [this] { unlockLoading.set(false); },
      [this](AccountState s) {
        // Both inputs are emptied after success; a failure keeps them for correction.
        unlockPassword.set({});
        unlockRecovery.set({});
        apply(s);
        showToast(texts::unlockedToast);
      });
}

void AccountModel::offerFreshStart() {
  // Suggests the default device name from the account state, or an empty name when no state has
  // been loaded. The value is set before the prompt opens, so it never shows an older one.
  freshName.set(state() ? state()->defaultDeviceName : std::string());
  askFreshName.set(true);
}

void AccountModel::startFresh() {
  const auto name = freshName();
  run<AccountState>([name](const Engine& e) { return calls::accountStartFresh<AccountState>(e, name); },
                    [this] { unlockLoading.set(true); }, [this] { unlockLoading.set(false); },
                    [this](AccountState s) {
                      // The prompt closes only on success, so after a failure the name is still
                      // there to try again.
                      askFreshName.set(false);
                      apply(s);
                      showToast(texts::syncStartedToast);
                    });
}

void AccountModel::syncNow() {
  // The reply needs no handling here, hence the empty callback and no loading flags.
  run<SyncStarted>([](const Engine& e) { return calls::syncNow(e); }, nullptr, nullptr, [](SyncStarted) {});
}

// Only asks; the engine call sits in the confirmation's action and runs if the user agrees.
void AccountModel::confirmDisableSync() {
  std::weak_ptr<AccountModel> weak = weak_from_this();
  confirm.set(AccountConfirm{std::string(texts::disableSyncTitle), std::string(texts::disableSyncMessage),
                             std::string(texts::disableSyncPrimary), false, [weak] {
                               // The model is locked when the action runs, and nothing is sent if
                               // it no longer exists.
                               auto model = weak.lock();
                               if (!model) return;
                               model->run<AccountState>(
                                   [](const Engine& e) { return calls::accountDisableSync<AccountState>(e); }, nullptr,
                                   nullptr,
                                   [raw = model.get()](AccountState s) {
                                     raw->apply(s);
                                     // The overview has its own data, so it is loaded again after
                                     // the state changes.
                                     raw->loadOverview();
                                     raw->showToast(texts::syncDisabledToast);
                                   });
                             }});
}

// Needs no confirmation, unlike switching off, and otherwise follows the same order: apply the
// state, reload the overview, show the toast.
void AccountModel::enableSync() {
  run<AccountState>([](const Engine& e) { return calls::accountEnableSync<AccountState>(e); }, nullptr, nullptr,
                    [this](AccountState s) {
                      apply(s);
                      loadOverview();
                      showToast(texts::syncEnabledToast);
                    });
}

}  // namespace quorvel_app::account
