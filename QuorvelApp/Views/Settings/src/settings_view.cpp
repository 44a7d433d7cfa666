#include "quorvel_app/settings_views/settings_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "sidebar_button.hpp"

namespace quorvel_app::settings_views {
using settings::SettingsPane;

SettingsView::SettingsView(std::shared_ptr<settings::WindowContext> context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), toast_(std::make_unique<ToastModel>(*context_->timers)) {
  setMinimumSize(720, 520);
  auto* content = new QWidget;
  auto* root = new QHBoxLayout(content);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* sidebar = new QWidget(content);
  sidebar->setFixedWidth(180);
  auto* column = new QVBoxLayout(sidebar);
  const int s3 = kit::space("s3");
  column->setContentsMargins(s3, s3, s3, s3);
  column->setSpacing(kit::space("s1"));
  for (SettingsPane pane : settings::kSettingsPanes) {
    auto* button = new SidebarButton(pane, sidebar);
    kit::identify(button, "settings.nav." + std::string(settings::rawValue(pane)));
    QObject::connect(button, &QAbstractButton::clicked, this, [this, pane] { select(pane); });
    // The sidebar is a list: its arrows choose the pane above or below, Home and End the first and the last.
    button->setArrowHandler([this](int key) {
      const auto count = static_cast<int>(settings::kSettingsPanes.size());
      int at = 0;
      while (at < count && settings::kSettingsPanes[at] != pane_) ++at;
      if (key == Qt::Key_Up)
        at = std::max(0, at - 1);
      else if (key == Qt::Key_Down)
        at = std::min(count - 1, at + 1);
      else if (key == Qt::Key_Home)
        at = 0;
      else
        at = count - 1;
      if (settings::kSettingsPanes[at] != pane_) select(settings::kSettingsPanes[at]);
    });
    sidebar_.push_back(button);
    column->addWidget(button);
  }
  column->addStretch();
  root->addWidget(sidebar);
  root->addWidget(new kit::Divider(Qt::Vertical));
  detail_ = new QWidget(content);
  auto* detailLayout = new QVBoxLayout(detail_);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  root->addWidget(detail_, 1);

  auto* host = new kit::ToastHost(*toast_, QStringLiteral("toast"), content, this);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(host);
  select(SettingsPane::general);
}

SettingsView::~SettingsView() {
  // The toast host hands the model back on its way out, so it goes while the model is still here.
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void SettingsView::select(SettingsPane pane) {
  pane_ = pane;
  if (current_) {
    current_->hide();
    current_->deleteLater();  // a pane's state lives only while it is shown
  }
  // The toast belongs to the window: a pane's late confirmation still shows after a switch.
  ToastModel* toast = toast_.get();
  PaneContext context{context_, [toast](const std::string& text) { toast->show(text); }};
  switch (pane) {
    case SettingsPane::general: current_ = makeGeneralPane(context); break;
    case SettingsPane::appearance: current_ = makeAppearancePane(context); break;
    case SettingsPane::apps: current_ = makeAppsPane(context); break;
    case SettingsPane::data: current_ = makeDataPane(context); break;
    case SettingsPane::about: current_ = makeAboutPane(context); break;
  }
  detail_->layout()->addWidget(current_);
  refreshSidebar();
}

void SettingsView::refreshSidebar() {
  SidebarButton* chosen = nullptr;
  SidebarButton* focused = nullptr;
  for (std::size_t i = 0; i < sidebar_.size(); ++i) {
    sidebar_[i]->setSelected(settings::kSettingsPanes[i] == pane_);
    if (settings::kSettingsPanes[i] == pane_) chosen = sidebar_[i];
    if (sidebar_[i]->hasFocus()) focused = sidebar_[i];
  }
  // The sidebar's focus follows the chosen pane, keeping its ring when the keyboard had put it there.
  if (!focused || focused == chosen) return;
  kit::moveFocus(chosen, kit::hasKeyboardFocus(focused));
}

}  // namespace quorvel_app::settings_views
