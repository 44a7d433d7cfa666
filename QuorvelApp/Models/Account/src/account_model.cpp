/*
 * Turns account states from the engine into what the window shows. refresh fetches a state in the
 * background, and apply stores it, clears what no longer belongs, starts an overview load where
 * one is needed and sets the page last. Errors go through handle, which shows a notice and, for
 * some cloud codes, calls refresh so that the page follows the real state. The reset methods form
 * layers: resetSecrets includes resetSecurity, while resetCloudData is separate. Generation
 * numbers let late replies be recognised and dropped after a reset or a newer request.
 */
#include "quorvel_app/account/account_model.hpp"

#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::account {

namespace {

// Decodes one UTF-8 code point at `i`; answers its length (1 for a malformed byte).
std::size_t codePointAt(std::string_view text, std::size_t i, char32_t& cp) {
  const auto byte = static_cast<unsigned char>(text[i]);
  // The leading bits give the length: 0xE3 shifted right by 4 is 0xE, so three bytes.
  std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is taken as a single byte, so the loop below cannot
  // read past the end.
  if (i + length > text.size()) length = 1;
  if (length == 1) {
    cp = byte;
    return 1;
  }
  // The mask keeps the payload bits of the first byte, and each further byte adds six. For E3 80
  // 80 the mask is 0x0F, which leaves 3, and two shifts by six make 0x3000, the ideographic space.
  cp = byte & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return length;
}

// The space separators of Unicode (category Zs) and the tab; line breaks are kept on purpose.
bool isBlank(char32_t cp) {
  return cp == U'\t' || cp == U' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

// Works forwards over whole code points, so a multi-byte character is not cut. The second loop
// moves end past each character that is not blank, so inner blanks stay: " ab c " gives begin 1
// and end 5, hence "ab c". Text of blanks alone gives an empty string.
std::string trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp = 0;
    const auto length = codePointAt(text, begin, cp);
    if (!isBlank(cp)) break;
    begin += length;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    char32_t cp = 0;
    const auto length = codePointAt(text, i, cp);
    i += length;
    if (!isBlank(cp)) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

// Changes only the bytes A to Z, so it does not depend on the locale and leaves multi-byte
// characters intact.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

AccountModelContext AccountModelContext::standard(std::shared_ptr<const Engine> engine, WorkQueue& work,
                                                  MainQueue& main, Timers& timers,
                                                  std::shared_ptr<SecretClipboard> clipboard) {
  AccountModelContext context;
  context.engine = std::move(engine);
  // The queue is captured by reference, as are the main queue and the timers below, so all three
  // must outlive the model. The engine and the clipboard are shared instead.
  context.schedule = [&work](Job job) { work.run(WorkPriority::userInitiated, std::move(job)); };
  context.deliver = [&main](Job job) { main.post(std::move(job)); };
  context.timers = &timers;
  context.clipboard = std::move(clipboard);
  return context;
}

std::shared_ptr<AccountModel> AccountModel::create(AccountModelContext context) {
  // The model has to be owned by a shared pointer, because the timers and confirmations reach it
  // through weak_from_this.
  return std::make_shared<AccountModel>(Private{}, std::move(context));
}

AccountModel::AccountModel(Private, AccountModelContext context)
    : context_(std::move(context)), toast_(*context_.timers) {}

AccountModel::~AccountModel() {
  countdownTimer_.cancel();
  clipboardTimer_.cancel();
}

// ---- computed ----

bool AccountModel::showsOverview() const {
  if (page() == AccountPage::overview) return true;
  // The unlock page counts as an overview too while a bound computer still has to choose a
  // restore.
  return page() == AccountPage::unlock && state() && state()->chooseRestore && state()->bound;
}

bool AccountModel::resendLocked() const {
  return countdown() > 0 && codeSentTo() && *codeSentTo() == trimBlanks(email());
}

bool AccountModel::canCreateKeys() const {
  // The two entries must match byte for byte: a strength reply for older field values cannot vouch for them.
  return strength() && !strength()->problem && !setupPassword().empty() && setupPassword() == setupPasswordConfirm();
}

bool AccountModel::deleteEmailMatches() const {
  const auto entered = asciiLower(trimBlanks(deleteEmail()));
  // Without a state the signed-in address is empty too, so an empty entry would match it.
  if (entered.empty()) return false;
  const auto signedIn = state() ? asciiLower(state()->email) : std::string();
  return entered == signedIn;
}

// ---- shared machinery ----

void AccountModel::handle(const EngineError& failure) {
  if (!failure.detail.empty()) {
    // Made on this side: a reply that did not fit its record.
    info.set(AccountNotice{Tone::danger, std::string(texts::failedTitle), std::string(texts::badFormat)});
    return;
  }
  info.set(AccountNotice{Tone::danger, failure.message, ""});
  // Other failures end with the notice; the cloud codes below can mean that the page shown is out
  // of date.
  if (failure.code != "cloud") return;
  const auto cloudCode = failure.cloudCode.value_or("");
  if (cloudCode == "unauthorized" || cloudCode == "not_logged_in") {
    refresh();
  } else if (cloudCode == "locked") {
    // An unverified user on the security page stays there with the notice. A refresh could move to
    // another page and clear the fields being filled in.
    if (page() == AccountPage::security && !securityVerified()) return;
    refresh();
  }
}

void AccountModel::refresh() {
  background<AccountState>([](const Engine& e) { return calls::accountState<AccountState>(e); },
                           [](AccountModel& model, EngineResult<AccountState> outcome) {
                             if (outcome) {
                               model.apply(*outcome);
                             } else {
                               model.handle(outcome.error());
                             }
                           });
}

void AccountModel::apply(const AccountState& s) {
  state.set(s);
  if (deviceName().empty()) deviceName.set(s.defaultDeviceName);
  const auto target = accountPageFromRaw(s.page).value_or(AccountPage::login);
  if (!s.loggedIn) {
    // Also sets renewing to false, so the guard for a renewed key below cannot hold a signed-out
    // user on the setup page.
    resetSecrets();
    resetCloudData();
  }
  // An overview state does not pull the user out of a sub-page such as devices, and no overview is
  // loaded for it. Other targets still take effect.
  if (isSubPage(page()) && target == AccountPage::overview) return;
  // A renewed key is on screen and the old one is already void: an overview state must not take it away.
  if (renewing() && page() == AccountPage::setup && target == AccountPage::overview) return;
  // A state that names the current page leaves its fields alone, so a refresh does not erase what
  // is being typed.
  if (target != page()) {
    resetSecurity();
    renameId.set(std::nullopt);
    renameText.set("");
  }
  if (target != AccountPage::setup && !renewing()) setupStep.set(0);
  if (target == AccountPage::overview) {
    loadOverview();
  } else if (target == AccountPage::unlock && s.bound && !s.syncEnabled && s.chooseRestore) {
    loadOverview();
  }
  // Set last, so observers of the page find the fields already cleared for it.
  page.set(target);
}

void AccountModel::resetSecrets() {
  code.set({});
  loginPassword.set({});
  setupPassword.set({});
  setupPasswordConfirm.set({});
  recovery.set(std::nullopt);
  // Stays at four entries: setTyped ignores an index beyond the size, so an empty list here would
  // make it refuse all input.
  typed.set(std::vector<SecretString>(4));
  unlockPassword.set({});
  unlockRecovery.set({});
  resetSecurity();
  renewing.set(false);
  setupStep.set(0);
}

void AccountModel::resetCloudData() {
  // Makes an overview still on its way count as outdated, so it cannot bring back data of the
  // account just cleared.
  ++overviewGeneration_;
  overview.set(std::nullopt);
  devices.set(std::nullopt);
  devicesLoading.set(false);
  devicesLoaded.set(false);
  history.set(std::nullopt);
  historyLoading.set(false);
  historyLoaded.set(false);
  sources.set(std::nullopt);
  sourceIndex.set(std::nullopt);
  versions.set({});
  versionIndex.set(0);
  options.set(std::nullopt);
  restoreStep.set(0);
  restoreLoading.set(false);
  restoreLoaded.set(false);
  restoreLoadingMessage.set("");
  loginActionText.set(std::nullopt);
  unlockLoading.set(false);
  setupLoading.set(false);
  renameId.set(std::nullopt);
  renameText.set("");
}

void AccountModel::resetSecurity() {
  securityVerified.set(false);
  securityVerifyPassword.set({});
  securityVerifyRecovery.set({});
  securityVerifyUseRecovery.set(false);
  securityVerifying.set(false);
  newPassword.set({});
  newPasswordConfirm.set({});
  deleteEmail.set("");
  // A check still in flight answers for fields that are gone now.
  ++checkGeneration_;
  // Goes together with the new generation number: the old result is cleared and a late one is not
  // wanted.
  strength.set(std::nullopt);
}

void AccountModel::loadOverview() {
  // Each load takes a new number. If loads 5 and 6 are both under way, the reply to 5 is dropped
  // whether it succeeded or failed, and only 6 is shown.
  const auto generation = ++overviewGeneration_;
  background<AccountOverview>([](const Engine& e) { return calls::accountOverview<AccountOverview>(e); },
                              [generation](AccountModel& model, EngineResult<AccountOverview> outcome) {
                                if (model.overviewGeneration_ != generation) return;
                                if (!outcome) {
                                  model.handle(outcome.error());
                                  return;
                                }
                                model.overview.set(*outcome);
                                model.status.set(outcome->status);
                              });
}

void AccountModel::backToOverview() {
  resetSecurity();
  renameId.set(std::nullopt);
  renameText.set("");
  info.set(std::nullopt);
  // Must come before the state reply is applied: while a sub-page is still set, apply returns
  // early on an overview state and would not reload the overview.
  page.set(AccountPage::overview);
  refresh();
}

void AccountModel::setTyped(std::size_t index, SecretString text) {
  if (index >= typed().size()) return;
  // Changes a copy and sets it back, because observers are told only through set.
  auto groups = typed();
  groups[index] = std::move(text);
  typed.set(std::move(groups));
}

void AccountModel::showToast(std::string_view text) { toast_.show(std::string(text)); }

// On false the notice is already set, and the caller has to stop there.
bool AccountModel::requireVerified() {
  if (securityVerified()) return true;
  info.set(AccountNotice{Tone::danger, std::string(texts::verifyFirstTitle), std::string(texts::verifyFirstMessage)});
  return false;
}

// ---- the window's life ----

bool AccountModel::holdClose(std::function<void()> confirmedClose) {
  // False lets the window close at once. True means that the caller must keep it open;
  // confirmedClose is then stored as the action of the confirmation. Unlike logout, this does not
  // look at the page.
  if (!recovery()) return false;
  const auto message = renewing() ? texts::unsavedRenewedKeyMessage : texts::unsavedKeyMessage;
  confirm.set(AccountConfirm{std::string(texts::unsavedKeyTitle), std::string(message), std::string(texts::closeAnyway),
                             false, std::move(confirmedClose)});
  return true;
}

void AccountModel::windowClosed() {
  closed_ = true;
  // Clears the recovery key held here; discardRecovery below asks the engine to drop its own.
  resetSecrets();
  renameId.set(std::nullopt);
  renameText.set("");
  clearCopiedKey();
  countdownTimer_.cancel();
  discardRecovery();
}

void AccountModel::syncStatusChanged(const SyncStatus& s) {
  status.set(s);
  // Reloads only after a finished, successful sync and while an overview is visible, since the
  // command count may have changed.
  if (!s.running && s.ok && showsOverview()) loadOverview();
}

}  // namespace quorvel_app::account
