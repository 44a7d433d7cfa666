// Sign-in, sign-out and the resend countdown.
#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "secret_calls.hpp"

namespace quorvel_app::account {

void AccountModel::sendCode() {
  // Trimmed once and reused, so the address remembered in codeSentTo is the one the code went to,
  // even if the field is edited during the call.
  const auto address = trimBlanks(email());
  run<CodeSent>([address](const Engine& e) { return calls::accountLoginSendCode(e, address); },
                [this] { loginActionText.set(std::string(texts::sendingCode)); },
                [this] { loginActionText.set(std::nullopt); },
                [this, address](CodeSent sent) {
                  // resendLocked compares this with the current field, so the wait applies to this
                  // address and a different one can be used at once.
                  codeSentTo.set(address);
                  startCountdown(sent.resendSeconds);
                });
}

void AccountModel::startCountdown(std::int64_t seconds) {
  countdown.set(seconds);
  // Stops the previous chain of ticks. Two chains running together would take off two seconds for
  // each one that passes.
  countdownTimer_.cancel();
  std::weak_ptr<AccountModel> weak = weak_from_this();
  countdownTimer_ = context_.timers->after(std::chrono::seconds(1), [weak] {
    if (auto model = weak.lock()) model->tick();
  });
}

void AccountModel::tick() {
  // Held at zero. A start value of 60 shows 60 at once, 59 after the first tick and 0 after the
  // sixtieth; a start value of 0 ends at the first tick.
  countdown.set(std::max<std::int64_t>(0, countdown() - 1));
  // At zero no new timer is set, which ends the chain. Each timer fires once, so going on means
  // setting another.
  if (countdown() == 0) return;
  std::weak_ptr<AccountModel> weak = weak_from_this();
  countdownTimer_ = context_.timers->after(std::chrono::seconds(1), [weak] {
    if (auto model = weak.lock()) model->tick();
  });
}

void AccountModel::verifyCode() {
  const auto address = trimBlanks(email());
  // Stays a SecretString inside the job's capture, so its bytes are zeroed when the job is
  // destroyed. It is sent as typed; only the address is trimmed.
  const auto typedCode = code();
  run<AccountState>(
      [address, typedCode](const Engine& e) {
        return callWiping<AccountState>(e, "account.login.verify", {{"code", typedCode.str()}, {"email", address}});
      },
      [this] { loginActionText.set(std::string(texts::signingIn)); }, [this] { loginActionText.set(std::nullopt); },
      [this](AccountState s) { loginSucceeded(s); });
}

void AccountModel::loginWithPassword() {
  const auto address = trimBlanks(email());
  // Not trimmed, since a blank can be part of a password.
  const auto password = loginPassword();
  run<AccountState>(
      [address, password](const Engine& e) {
        return callWiping<AccountState>(e, "account.login.password",
                                        {{"email", address}, {"password", password.str()}});
      },
      [this] { loginActionText.set(std::string(texts::signingIn)); }, [this] { loginActionText.set(std::nullopt); },
      [this](AccountState s) { loginSucceeded(s); });
}

// The common end of both ways to sign in. The typed secrets go first and the resend wait is ended,
// so nothing of this sign-in is left for the next one.
void AccountModel::loginSucceeded(const AccountState& s) {
  code.set({});
  loginPassword.set({});
  codeSentTo.set(std::nullopt);
  countdown.set(0);
  countdownTimer_.cancel();
  // Comes before apply: it raises the overview generation, which would otherwise discard the load
  // that apply may have just started.
  resetCloudData();
  apply(s);
  showToast(texts::signedInToast);
}

void AccountModel::logout() {
  // An unconfirmed key on screen would be lost with the sign-out; in renewing mode the old key is already void.
  if (recovery() && page() == AccountPage::setup) {
    const auto message = renewing() ? texts::unsavedRenewedKeyMessage : texts::unsavedKeyMessage;
    std::weak_ptr<AccountModel> weak = weak_from_this();
    confirm.set(AccountConfirm{std::string(texts::unsavedKeyTitle), std::string(message), std::string(texts::logout),
                               false, [weak] {
                                 if (auto model = weak.lock()) model->signOutNow();
                               }});
    // Nothing has been signed out yet; that happens only if the user confirms.
    return;
  }
  signOutNow();
}

void AccountModel::signOutNow() {
  run<AccountState>([](const Engine& e) { return calls::accountLogout<AccountState>(e); }, nullptr, nullptr,
                    [this](AccountState s) {
                      // Runs in the reply handler, so a failed sign-out leaves the fields and the
                      // page as they were.
                      resetSecrets();
                      clearCopiedKey();
                      email.set("");
                      usePassword.set(false);
                      resetCloudData();
                      apply(s);
                      showToast(texts::signedOutToast);
                    });
}

void AccountModel::discardRecovery() {
  // The job keeps the engine alive through its own pointer and does not capture the model, so it
  // can still run after the model is destroyed. Its result is ignored.
  auto engine = context_.engine;
  context_.schedule([engine] { (void)calls::accountRecoveryDiscard(*engine); });
}

}  // namespace quorvel_app::account
