// The security page: the identity check and the three sensitive actions behind it.
#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "secret_calls.hpp"

namespace quorvel_app::account {

void AccountModel::openSecurity() {
  renameId.set(std::nullopt);
  renameText.set("");
  // Every visit starts from a reset check, so an earlier verification does not carry over.
  resetSecurity();
  info.set(std::nullopt);
  page.set(AccountPage::security);
}

// Checks the password or recovery key with the engine and, on success, opens the way for the
// actions guarded by requireVerified.
void AccountModel::verifySecret() {
  const bool withRecovery = securityVerifyUseRecovery();
  const auto secret = withRecovery ? securityVerifyRecovery() : securityVerifyPassword();
  // A recovery key of only blanks counts as empty, but a password is tested untrimmed because
  // blanks may be part of it. Trimming serves this test only; the secret is sent as typed.
  if (withRecovery ? trimBlanks(secret.view()).empty() : secret.empty()) return;
  run<Ok>(
      [withRecovery, secret](const Engine& e) {
        nlohmann::json params =
            withRecovery ? nlohmann::json{{"recovery_key", secret.str()}} : nlohmann::json{{"password", secret.str()}};
        return okOnly(callOkWiping(e, "account.security.verify_secret", std::move(params)));
      },
      [this] { securityVerifying.set(true); }, [this] { securityVerifying.set(false); },
      [this](Ok) {
        // Both fields are emptied, whichever was used, and only on success, so a failed attempt
        // leaves the input in place.
        securityVerifyPassword.set({});
        securityVerifyRecovery.set({});
        securityVerified.set(true);
        showToast(texts::verifiedToast);
      });
}

void AccountModel::changePassword() {
  if (!requireVerified()) return;
  // Both entries are copied and sent, and the comparison is not made here.
  const auto password = newPassword();
  const auto repeated = newPasswordConfirm();
  run<Ok>(
      [password, repeated](const Engine& e) {
        return okOnly(callOkWiping(e, "account.security.change_password",
                                   {{"again", repeated.str()}, {"password", password.str()}}));
      },
      nullptr, nullptr,
      [this](Ok) {
        newPassword.set({});
        newPasswordConfirm.set({});
        // Raising the generation makes checkPassword drop an answer still on its way, which would
        // otherwise bring back a strength for the emptied fields.
        ++checkGeneration_;
        strength.set(std::nullopt);
        showToast(texts::passwordChangedToast);
      });
}

void AccountModel::confirmNewRecoveryKey() {
  if (!requireVerified()) return;
  // The confirmation is stored in the model itself, so a strong pointer in its action would form a
  // cycle and keep the model alive.
  std::weak_ptr<AccountModel> weak = weak_from_this();
  confirm.set(AccountConfirm{std::string(texts::renewTitle), std::string(texts::renewMessage),
                             std::string(texts::renewPrimary), false, [weak] {
                               if (auto model = weak.lock()) model->renewRecoveryKey();
                             }});
}

void AccountModel::renewRecoveryKey() {
  // Checked again because the verification may have been reset while the confirmation was open.
  if (!requireVerified()) return;
  run<RecoveryKey>(
      [](const Engine& e) { return callForRecoveryKey(e, "account.security.new_recovery", nlohmann::json::object()); },
      nullptr, nullptr,
      [this](RecoveryKey key) {
        // The key arrives after an asynchronous call, so the model may have closed meanwhile; the
        // key is then discarded instead of being put into the fields.
        if (closed_) {
          discardRecovery();
          return;
        }
        resetSecurity();
        // Reuses the set-up page from step 1 for showing and confirming the key. This flag is what
        // makes confirmRecovery return to the security page instead of going on to the device
        // name.
        renewing.set(true);
        recovery.set(std::move(key));
        typed.set(std::vector<SecretString>(4));
        setupStep.set(1);
        page.set(AccountPage::setup);
      });
}

void AccountModel::confirmDeleteAccount() {
  if (!requireVerified()) return;
  if (!deleteEmailMatches()) return;
  std::weak_ptr<AccountModel> weak = weak_from_this();
  // Captures the address as it stood when it matched, so editing the field behind the confirmation
  // cannot change what is sent.
  confirm.set(AccountConfirm{std::string(texts::deleteAccountTitle), std::string(texts::deleteAccountMessage),
                             std::string(texts::deleteAccountPrimary), true, [weak, captured = deleteEmail()] {
                               if (auto model = weak.lock()) model->deleteAccount(captured);
                             }});
}

void AccountModel::deleteAccount(std::optional<std::string> given) {
  if (!requireVerified()) return;
  // Uses the captured address if one is given, otherwise the current field; a blank result ends
  // the call without a request.
  const auto address = given.value_or(deleteEmail());
  if (trimBlanks(address).empty()) return;
  run<AccountState>([address](const Engine& e) { return calls::accountDelete<AccountState>(e, address); }, nullptr,
                    nullptr,
                    [this](AccountState s) {
                      // Secrets and cloud data are cleared before the new state is applied, so
                      // nothing of the deleted account remains beside it.
                      resetSecrets();
                      resetCloudData();
                      page.set(AccountPage::login);
                      apply(s);
                      showToast(texts::accountDeletedToast);
                    });
}

}  // namespace quorvel_app::account
