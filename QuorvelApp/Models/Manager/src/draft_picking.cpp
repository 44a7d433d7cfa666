/*
 * Connects the file picker to the draft: each pick ends in an editDraft call that applies the
 * chosen path. The picker callbacks hold only a weak reference to the model, so a pick that
 * finishes after the model is gone changes nothing.
 */
#include "quorvel_app/manager/draft_picking.hpp"

namespace quorvel_app::manager {

void DraftPicking::pickTarget() {
  // The picker options depend on the draft's type, so without a draft there is nothing to ask for.
  if (!draft()) return;
  services().picker->pick(draft()->targetPickerOptions(), [weak = weakPicking()](const std::string& path) {
    auto self = weak.lock();
    if (!self) return;
    const auto& apps = *self->services().apps;
    self->editDraft([&](CommandDraft& draft) { draft.applyPickedTarget(path, apps); });
  });
}

void DraftPicking::pickOpenWithApp() {
  services().picker->pick(FilePickerOptions::applications(), [weak = weakPicking()](const std::string& path) {
    if (auto self = weak.lock()) self->setOpenWithApp(path);
  });
}

void DraftPicking::setOpenWithApp(const std::string& appPath) {
  const auto& apps = *services().apps;
  editDraft([&](CommandDraft& draft) { draft.applyPickedOpenWithApp(appPath, apps); });
}

void DraftPicking::chooseTerminal(TerminalChoice choice) {
  // Only "other" needs the picker; the two known terminals are bound at once by their fixed
  // identifiers.
  if (choice == TerminalChoice::other) {
    services().picker->pick(FilePickerOptions::applications(), [weak = weakPicking()](const std::string& path) {
      auto self = weak.lock();
      if (!self) return;
      const auto& apps = *self->services().apps;
      self->editDraft([&](CommandDraft& draft) { draft.applyPickedTerminalApp(path, apps); });
    });
    return;
  }
  const std::string bundleId(choice == TerminalChoice::terminal ? appleTerminalBundleId : itermBundleId);
  editDraft([&](CommandDraft& draft) {
    draft.bindingRole = "in_terminal";
    draft.bindingValue = bundleId;
  });
}

}  // namespace quorvel_app::manager
