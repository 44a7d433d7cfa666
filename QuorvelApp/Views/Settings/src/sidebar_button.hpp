#pragma once
// One entry of the settings sidebar: the pane's symbol and title, semibold in accent on the rowSelected
// background when selected, regular in text otherwise; surface2 under the mouse. The whole row takes the click.

#include <QAbstractButton>

#include <functional>

#include "quorvel_app/settings/pane_rules.hpp"

namespace quorvel_app::settings_views {

class SidebarButton : public QAbstractButton {
 public:
  SidebarButton(settings::SettingsPane pane, QWidget* parent = nullptr);
  // The selected entry is the sidebar's one stop of Tab; the others take the focus only from a click.
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // Up, Down, Home and End on an entry: the key, for the sidebar to choose another pane with.
  void setArrowHandler(std::function<void(int key)> handler) { arrows_ = std::move(handler); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  settings::SettingsPane pane_;
  bool selected_ = false;
  std::function<void(int)> arrows_;
};

}  // namespace quorvel_app::settings_views
