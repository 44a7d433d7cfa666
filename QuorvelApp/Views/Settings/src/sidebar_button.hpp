#pragma once
// One entry of the settings sidebar: the pane's symbol and title, semibold in accent on the rowSelected
// background when selected, regular in text otherwise; surface2 under the mouse. The whole row takes the click.

#include <QAbstractButton>

#include "quorvel_app/settings/pane_rules.hpp"

namespace quorvel_app::settings_views {

class SidebarButton : public QAbstractButton {
public:
    SidebarButton(settings::SettingsPane pane, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    settings::SettingsPane pane_;
    bool selected_ = false;
};

}  // namespace quorvel_app::settings_views
