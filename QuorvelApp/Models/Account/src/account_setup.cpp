// Encryption set-up: the password check, the recovery key (copy, file, confirmation) and the device name.
#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "secret_calls.hpp"

namespace quorvel_app::account {

// Runs in the background for each pair of field values. With checks 5 and 6 both under way, the
// answer to 5 is ignored even if it arrives last.
void AccountModel::checkPassword(const SecretString& password, const SecretString& again) {
  // Checks are numbered: only the answer for the newest field values may set the strength.
  const auto generation = ++checkGeneration_;
  background<PasswordCheck>(
      [password, again](const Engine& e) {
        return callWiping<PasswordCheck>(e, "account.password.check",
                                         {{"again", again.str()}, {"password", password.str()}});
      },
      [generation](AccountModel& model, EngineResult<PasswordCheck> outcome) {
        if (model.checkGeneration_ != generation) return;
        // A failed check clears the strength rather than leaving one that belonged to earlier
        // input.
        model.strength.set(outcome ? std::optional<PasswordCheck>(*outcome) : std::nullopt);
      });
}

void AccountModel::createKeys() {
  if (!canCreateKeys()) return;
  const auto password = setupPassword();
  run<RecoveryKey>(
      [password](const Engine& e) {
        return callForRecoveryKey(e, "account.setup.create_keys", {{"password", password.str()}});
      },
      [this] { setupLoading.set(true); }, [this] { setupLoading.set(false); },
      [this](RecoveryKey key) {
        // Same guard as in renewRecoveryKey: a closed model must not take in a key.
        if (closed_) {
          discardRecovery();
          return;
        }
        setupPassword.set({});
        setupPasswordConfirm.set({});
        // The fields were just emptied, so any check still running is made stale before the
        // strength is cleared.
        ++checkGeneration_;
        strength.set(std::nullopt);
        recovery.set(std::move(key));
        // Four empty groups for the user to type the key back into; confirmRecovery sends them in
        // this order.
        typed.set(std::vector<SecretString>(4));
        setupStep.set(1);
      });
}

void AccountModel::copyRecoveryKey() {
  if (!recovery() || !context_.clipboard) return;
  // Ends the previous copy first, cancelling its timer, so an old timeout cannot cut short the
  // life of the new copy.
  clearCopiedKey();
  context_.clipboard->putSecret(recovery()->recoveryKey.str());
  // Remembered so that clearCopiedKey can tell whether the clipboard still holds this key.
  copiedKey_ = recovery()->recoveryKey;
  std::weak_ptr<AccountModel> weak = weak_from_this();
  // The copy lasts 60 seconds at most under this timer; confirming the key clears it sooner. The
  // weak pointer lets the model go before the timer fires.
  clipboardTimer_ = context_.timers->after(std::chrono::seconds(60), [weak] {
    if (auto model = weak.lock()) model->clearCopiedKey();
  });
  showToast(texts::copiedToast);
}

// Reached from the timer, from a new copy and from a successful confirmation. With no remembered
// key it only cancels the timer, so repeated calls do no harm.
void AccountModel::clearCopiedKey() {
  clipboardTimer_.cancel();
  if (copiedKey_.empty()) return;
  // Only our own copy: whatever the user copied since stays.
  if (context_.clipboard && context_.clipboard->holdsExactly(copiedKey_.str())) context_.clipboard->clear();
  copiedKey_.clear();
}

void AccountModel::saveRecoveryKeyFile() {
  std::weak_ptr<AccountModel> weak = weak_from_this();
  // One action serves both ways of getting a path. It holds the model weakly because the save
  // dialog may answer after the model is gone.
  auto save = [weak](std::string path) {
    auto model = weak.lock();
    if (!model) return;
    model->run<Ok>([path](const Engine& e) { return okOnly(calls::accountRecoverySaveFile(e, path)); }, nullptr,
                   nullptr, [raw = model.get()](Ok) { raw->showToast(texts::keySavedToast); });
  };
  const std::string fileName(texts::keyFileName);
  if (context_.debugPickFolder) {
    auto folder = *context_.debugPickFolder;
    // A folder "/tmp" becomes "/tmp/" before the file name is added; an empty folder leaves the
    // bare name.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    save(folder + fileName);
  } else if (pickSavePath) {
    pickSavePath(fileName, save);
  }
}

void AccountModel::confirmRecovery() {
  nlohmann::json entered = nlohmann::json::array();
  for (const auto& group : typed()) entered.push_back(group.str());
  run<RecoveryConfirmed>(
      [entered](const Engine& e) {
        return callWiping<RecoveryConfirmed>(e, "account.recovery.confirm", {{"typed", entered}});
      },
      [this] { setupLoading.set(true); }, [this] { setupLoading.set(false); },
      [this](RecoveryConfirmed confirmed) {
        // A mismatch is a successful call with ok false, so it is handled here rather than as an
        // engine error. The typed groups and the key stay for another try.
        if (!confirmed.ok) {
          info.set(AccountNotice{Tone::danger, std::string(texts::groupsMismatch), ""});
          return;
        }
        recovery.set(std::nullopt);
        typed.set(std::vector<SecretString>(4));
        clearCopiedKey();
        // A renewal goes back to the security page and resets the step, while first-time set-up
        // continues at step 3.
        if (renewing()) {
          renewing.set(false);
          setupStep.set(0);
          page.set(AccountPage::security);
          showToast(texts::keyRenewedToast);
        } else {
          setupStep.set(3);
        }
      });
  // The worker captured its own copy of the array, so wiping this one does not disturb the
  // request.
  wipe(entered);
}

void AccountModel::finishSetup() {
  const auto name = deviceName();
  run<AccountState>([name](const Engine& e) { return calls::accountSetupFinish<AccountState>(e, name); },
                    [this] { setupLoading.set(true); }, [this] { setupLoading.set(false); },
                    [this](AccountState s) {
                      // Secrets are dropped only once the engine has accepted the device name,
                      // then the new state is applied.
                      resetSecrets();
                      apply(s);
                      showToast(texts::syncStartedToast);
                    });
}

}  // namespace quorvel_app::account
