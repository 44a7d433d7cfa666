#pragma once
// The file-picking operations both editors share. Each completion holds the model weakly: when the model is gone,
// or holds no draft when the choice arrives, nothing happens.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_app/manager/command_draft.hpp"
#include "quorvel_app/manager/editor_services.hpp"

namespace quorvel_app::manager {

class DraftPicking {
 public:
  virtual ~DraftPicking() = default;

  virtual const std::optional<CommandDraft>& draft() const = 0;
  // Changes the draft in place when there is one (and tells the views); nothing without a draft.
  virtual void editDraft(const std::function<void(CommandDraft&)>& change) = 0;

  // Lets the user pick the draft's target with the options of its kind.
  void pickTarget();
  // Lets the user pick the open-with application.
  void pickOpenWithApp();
  // The completion of the open-with application picker.
  void setOpenWithApp(const std::string& appPath);
  // The terminal and iTerm are set at once (whatever the kind); other lets the user pick an application.
  void chooseTerminal(TerminalChoice choice);

  // The application look-ups the drafts' names and identifiers come from.
  const AppLookup& appLookup() const { return *services().apps; }

 protected:
  virtual std::weak_ptr<DraftPicking> weakPicking() = 0;
  virtual const EditorServices& services() const = 0;
};

}  // namespace quorvel_app::manager
