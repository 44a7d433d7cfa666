// The history page and the restore wizard.
#include <tuple>

#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/shell/json_rules.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::account {

namespace {

// Gives a failed lookup the same error type as an engine call, so pickFromHistory can return
// either through one path.
EngineError notFound(std::string_view message) { return EngineError{"invalid_argument", std::string(message), {}, {}}; }

// Everything the wizard's first two steps would have gathered, collected in one background result
// so the model is updated only when all of it is known.
struct HistoryPick {
  RestoreSources sources;
  std::int64_t source = 0;
  RestoreVersions versions;
  std::int64_t version = 0;
  RestoreOptions options;
};

// Reads sources and versions again and finds the clicked device and day in them: positions can shift between the
// history reply and now, so the position is trusted only while it still names the same device and day.
EngineResult<HistoryPick> pickFromHistory(const Engine& e, const HistoryGroup& group, const HistorySnapshot& snapshot) {
  HistoryPick pick;
  auto sources = calls::accountRestoreSources<RestoreSources>(e);
  if (!sources) return std::unexpected(sources.error());
  pick.sources = *sources;
  // Index is left out on purpose: this test identifies the device by what the user saw, and the
  // two passes below decide how much the index counts.
  const auto sameSource = [&](const SourceRow& row) {
    return row.name == group.name && row.platformText == group.platformText;
  };
  const SourceRow* chosen = nullptr;
  // First pass wants position and identity to agree, which settles the choice between devices that
  // share a name and platform text.
  for (const auto& row : sources->sources)
    if (row.index == group.sourceIndex && sameSource(row)) chosen = &row;
  // Second pass runs only if the first found nothing and takes the first row with the same
  // identity. If the group said index 1 but that device now sits at index 2, index 2 is chosen.
  for (const auto& row : sources->sources)
    if (!chosen && sameSource(row)) chosen = &row;
  if (!chosen) return std::unexpected(notFound(texts::noSuchDevice));
  pick.source = chosen->index;

  auto versions = calls::accountRestoreVersions<RestoreVersions>(e, pick.source);
  if (!versions) return std::unexpected(versions.error());
  pick.versions = *versions;
  const VersionRow* version = nullptr;
  // Same two-pass idea for versions, with the day label as identity.
  for (const auto& row : versions->versions)
    if (row.index == snapshot.versionIndex && row.label == snapshot.dayText) version = &row;
  // A shifted match skips index 0, so that version can be chosen only by the exact pass above.
  for (const auto& row : versions->versions)
    if (!version && row.index != 0 && row.label == snapshot.dayText) version = &row;
  if (!version) return std::unexpected(notFound(texts::noSuchVersion));
  pick.version = version->index;

  // Options depend on the source alone, so they are read with the index found now rather than the
  // one in the history group.
  auto options = calls::accountRestoreOptions(e, pick.source);
  if (!options) return std::unexpected(options.error());
  pick.options = *options;
  return pick;
}

// Pairs the start reply with the raw review state, so the callback receives both or nothing.
struct Started {
  RestoreStarted started;
  std::string reviewState;
};

}  // namespace

void AccountModel::openHistory() {
  // Leaving a page drops the security check and any rename in progress, so neither survives into
  // the history page.
  resetSecurity();
  renameId.set(std::nullopt);
  renameText.set("");
  page.set(AccountPage::history);
  run<AccountHistory>([](const Engine& e) { return calls::accountHistoryList<AccountHistory>(e); },
                      [this] { historyLoading.set(true); }, [this] { historyLoading.set(false); },
                      [this](AccountHistory reply) {
                        history.set(std::move(reply));
                        historyLoaded.set(true);
                      });
}

// Takes the clicked snapshot straight to the last wizard step. The group and snapshot are copied
// into the worker, so later changes to the history list cannot affect it.
void AccountModel::restoreFromHistory(const HistoryGroup& group, const HistorySnapshot& snapshot) {
  run<HistoryPick>([group, snapshot](const Engine& e) { return pickFromHistory(e, group, snapshot); },
                   [this] {
                     restoreLoading.set(true);
                     restoreLoadingMessage.set(std::string(texts::readingVersions));
                   },
                   [this] {
                     restoreLoading.set(false);
                     restoreLoadingMessage.set("");
                   },
                   [this](HistoryPick pick) {
                     sources.set(pick.sources);
                     restoreLoaded.set(true);
                     sourceIndex.set(pick.source);
                     versions.set(pick.versions.versions);
                     versionIndex.set(pick.version);
                     applyOptions(pick.options);
                     // Steps 0 and 1 are skipped, but their data was set above, so going back from
                     // here shows a filled wizard.
                     restoreStep.set(2);
                     page.set(AccountPage::restore);
                   });
}

void AccountModel::openRestore() {
  resetSecurity();
  renameId.set(std::nullopt);
  renameText.set("");
  page.set(AccountPage::restore);
  restoreStep.set(0);
  // Old choices are cleared before the request goes out. With no source index, restoreNext does
  // nothing at step 0 until the user picks a device.
  sources.set(std::nullopt);
  restoreLoaded.set(false);
  sourceIndex.set(std::nullopt);
  versions.set({});
  options.set(std::nullopt);
  run<RestoreSources>([](const Engine& e) { return calls::accountRestoreSources<RestoreSources>(e); },
                      [this] {
                        restoreLoading.set(true);
                        restoreLoadingMessage.set(std::string(texts::readingSources));
                      },
                      [this] {
                        restoreLoading.set(false);
                        restoreLoadingMessage.set("");
                      },
                      [this](RestoreSources reply) {
                        sources.set(std::move(reply));
                        restoreLoaded.set(true);
                      });
}

// Advances the wizard: step 0 loads versions and options for the chosen device, step 1 just moves
// on, and any later step starts the restore.
void AccountModel::restoreNext() {
  if (restoreStep() == 0) {
    if (!sourceIndex()) return;
    const auto source = *sourceIndex();
    using Reply = std::pair<RestoreVersions, RestoreOptions>;
    // Both replies are fetched as one unit and the step changes only in the success callback, so a
    // failure of either call leaves the wizard on step 0.
    run<Reply>(
        [source](const Engine& e) -> EngineResult<Reply> {
          auto v = calls::accountRestoreVersions<RestoreVersions>(e, source);
          if (!v) return std::unexpected(v.error());
          auto o = calls::accountRestoreOptions(e, source);
          if (!o) return std::unexpected(o.error());
          return Reply{*v, *o};
        },
        [this] {
          restoreLoading.set(true);
          restoreLoadingMessage.set(std::string(texts::readingVersions));
        },
        [this] {
          restoreLoading.set(false);
          restoreLoadingMessage.set("");
        },
        [this](Reply reply) {
          versions.set(reply.first.versions);
          // A new source resets the version to index 0, since an index chosen for another device
          // would mean nothing here.
          versionIndex.set(0);
          applyOptions(reply.second);
          restoreStep.set(1);
        });
  } else if (restoreStep() == 1) {
    restoreStep.set(2);
  } else {
    startRestore();
  }
}

void AccountModel::restoreBack() {
  // Stops at step 0, so the number never goes negative.
  if (restoreStep() >= 1) restoreStep.set(restoreStep() - 1);
}

// Sets each switch to its default only where the option is allowed: allowed false with default
// true gives off. This also overwrites earlier choices whenever a source is loaded.
void AccountModel::applyOptions(const RestoreOptions& o) {
  options.set(o);
  takeover.set(o.takeoverAllowed && o.takeoverDefault);
  replace.set(o.replaceAllowed && o.replaceDefault);
}

void AccountModel::startRestore() {
  if (!sourceIndex()) return;
  // Copies the choices now, so edits made while the call runs do not change the request.
  const RestoreParams params{*sourceIndex(), versionIndex(), takeover(), replace()};
  run<Started>(
      [params](const Engine& e) -> EngineResult<Started> {
        auto started = calls::accountRestoreStart(e, params);
        if (!started) return std::unexpected(started.error());
        // The review state can be asked for only after the start call, because it needs the
        // session from that reply.
        auto review = e.callRaw("review.state", json_rules::dump({{"session", started->session}}));
        if (!review) return std::unexpected(review.error());
        return Started{*started, *review};
      },
      [this] {
        restoreLoading.set(true);
        restoreLoadingMessage.set(std::string(texts::readingCloud));
      },
      [this] {
        restoreLoading.set(false);
        restoreLoadingMessage.set("");
      },
      [this](Started reply) {
        // A count of 3 shows a warning naming 3 entries, and the review still opens; zero shows
        // nothing.
        if (reply.started.undecodable > 0) {
          info.set(AccountNotice{Tone::warning,
                                 "有 " + std::to_string(reply.started.undecodable) + " 条需要更新客户端才能读取",
                                 std::string(texts::undecodableMessage)});
        }
        if (openReview) openReview(reply.reviewState);
      });
}

// Takes over the new account state in both outcomes. Only a successful join moves to the overview;
// otherwise the page is not set here and a warning carries the join error, or an empty text if
// there is none.
void AccountModel::restoreFinished(const CloudJoin& join) {
  apply(join.state);
  if (join.joined) {
    page.set(AccountPage::overview);
    loadOverview();
    showToast(texts::restoredToast);
  } else {
    info.set(AccountNotice{Tone::warning, std::string(texts::restoredNotJoined), join.joinError.value_or("")});
  }
}

}  // namespace quorvel_app::account
