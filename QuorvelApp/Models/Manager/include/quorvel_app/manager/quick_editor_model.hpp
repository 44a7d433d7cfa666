#pragma once
// The quick editor's state: loads one draft for a request (a new command, a command for a search result, or an
// existing command) and saves it in the background. Create with make(); main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_app/manager/command_draft.hpp"
#include "quorvel_app/manager/draft_picking.hpp"
#include "quorvel_app/manager/editor_services.hpp"
#include "quorvel_app/manager/observable.hpp"
#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::manager {

enum class QuickEditorProperty { draft, error, saving };

class QuickEditorModel : public DraftPicking,
                         public Observable<QuickEditorProperty>,
                         public std::enable_shared_from_this<QuickEditorModel> {
 public:
  static std::shared_ptr<QuickEditorModel> make(EditorServices services);

  const std::optional<CommandDraft>& draft() const override { return draft_; }
  const std::optional<std::string>& error() const { return error_; }
  bool saving() const { return saving_; }

  void editDraft(const std::function<void(CommandDraft&)>& change) override;

  // Synchronous: fills the draft or sets the error.
  void load(const QuickEditorRequest& request);
  // Saves in the background; on success calls onSaved with the alias (trimmed) on the main thread.
  void save(std::function<void(const std::string& alias)> onSaved);

 protected:
  std::weak_ptr<DraftPicking> weakPicking() override { return shared_from_this(); }
  const EditorServices& services() const override { return services_; }

 private:
  explicit QuickEditorModel(EditorServices services) : services_(std::move(services)) {}
  void setDraft(std::optional<CommandDraft> draft);
  void adoptStoredAfterBindingFailure();

  EditorServices services_;
  std::optional<CommandDraft> draft_;
  std::optional<std::string> error_;
  bool saving_ = false;
};

// The terminal a loaded draft falls back to: the settings' terminal, or "com.apple.Terminal" when they fail.
std::string defaultTerminalFrom(const Engine& engine);

}  // namespace quorvel_app::manager
