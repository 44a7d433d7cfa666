#pragma once
// The settings window's root: the sidebar of five panes, the selected pane (built afresh each time)
// and the window's toast.

#include <QWidget>

#include <memory>
#include <vector>

#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/window_context.hpp"
#include "quorvel_app/shell/toast_model.hpp"

namespace quorvel_app::settings_views {

class SidebarButton;

class SettingsView : public QWidget {
 public:
  explicit SettingsView(std::shared_ptr<settings::WindowContext> context, QWidget* parent = nullptr);
  ~SettingsView() override;

  void select(settings::SettingsPane pane);
  settings::SettingsPane pane() const { return pane_; }
  QWidget* currentPane() const { return current_; }
  ToastModel& toast() { return *toast_; }

 private:
  void refreshSidebar();

  std::shared_ptr<settings::WindowContext> context_;
  settings::SettingsPane pane_ = settings::SettingsPane::general;
  std::unique_ptr<ToastModel> toast_;
  std::vector<SidebarButton*> sidebar_;
  QWidget* detail_ = nullptr;
  QWidget* current_ = nullptr;
};

}  // namespace quorvel_app::settings_views
