// The overview: the sync status line with its action, the links to the sub-pages, and switching sync off.
#include <QBoxLayout>
#include <QPainter>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/tone.hpp"
#include "view_texts.hpp"

namespace quorvel_app::account_views {

namespace {

// A filled circle that takes its colour by name and looks it up in the theme when painting, so a
// repaint picks up the theme's current colour.
class StatusDot : public QWidget {
 public:
  StatusDot() { setFixedSize(8, 8); }
  void setColor(ColorName color) {
    // Refreshes set the colour every time; the check avoids a repaint when it is the same.
    if (color_ == color) return;
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::Theme::shared().color(color_));
    painter.drawEllipse(rect());
  }

 private:
  ColorName color_ = ColorName::text3;
};

// All widgets are created once, and the refresher only changes text, colour, visibility and
// enabled state. No rows are rebuilt here, so this page keeps no copy of what it last showed.
class OverviewPage : public AccountPageWidget {
 public:
  explicit OverviewPage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s4"));
    setLayout(layout);

    auto* status = row(space("s3"));
    auto* dot = new StatusDot;
    status->addWidget(dot);
    auto* line = kit::paragraph({}, "body", FontWeight::medium);
    kit::identify(line, "account.overview.status");
    // The stretch factor gives the text all spare width and pushes the buttons to the right edge.
    status->addWidget(line, 1);
    auto* enable = new kit::PrimaryButton(QString::fromUtf8(texts::reopenSync));
    kit::identify(enable, "account.overview.enable");
    connect(enable, &QAbstractButton::clicked, this, [this] { model().enableSync(); });
    auto* syncNow = new kit::SecondaryButton(QString::fromUtf8(texts::syncNow), kit::Theme::shared().size("controlH"));
    kit::identify(syncNow, "account.overview.syncNow");
    connect(syncNow, &QAbstractButton::clicked, this, [this] { model().syncNow(); });
    status->addWidget(enable);
    status->addWidget(syncNow);
    layout->addLayout(status);

    auto* links = row(space("s4"));
    const std::array<std::pair<const char*, const char*>, 4> entries = {{
        {texts::overviewDevices, "account.overview.devices"},
        {texts::overviewHistory, "account.overview.history"},
        {texts::overviewRestore, "account.overview.restore"},
        {texts::overviewSecurity, "account.overview.security"},
    }};
    // Runs parallel to entries: the link at index i calls the action at index i, so index 1 is the
    // history link and openHistory. Both arrays must be reordered or extended together.
    const std::array<void (AccountModel::*)(), 4> actions = {&AccountModel::openDevices, &AccountModel::openHistory,
                                                             &AccountModel::openRestore, &AccountModel::openSecurity};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      auto* link = makeLink(QString::fromUtf8(entries[i].first), entries[i].second);
      // The member pointer is copied into the handler, because the array is gone once the
      // constructor returns.
      connect(link, &QAbstractButton::clicked, this, [this, action = actions[i]] { (model().*action)(); });
      links->addWidget(link);
    }
    links->addStretch();
    layout->addLayout(links);

    auto* disable = makeLink(qs(account::texts::disableSyncPrimary), "account.overview.disable", ColorName::text2);
    connect(disable, &QAbstractButton::clicked, this, [this] { model().confirmDisableSync(); });
    layout->addWidget(disable);

    onRefresh([=, this] {
      const auto& mo = model();
      // Sync counts as closed only when the state is known, bound and not enabled. An unknown or
      // unbound state is treated as not closed and shows the sync button rather than the reopen
      // button.
      const bool closed = mo.state() && !mo.state()->syncEnabled && mo.state()->bound;
      QString text;
      ColorName color = ColorName::text3;
      if (closed) {
        text = QString::fromUtf8(texts::syncClosed);
      } else {
        // The live status wins over the entry text of the state. With neither known, the line
        // stays empty.
        if (mo.status()) {
          text = qs(mo.status()->text);
          // The command count is added only to a success and only once the overview is there: with
          // 12 commands the status text is followed by " · 12" and the suffix.
          if (mo.status()->tone == "success" && mo.overview())
            text += QStringLiteral(" · ") + QString::number(mo.overview()->commandCount) +
                    QString::fromUtf8(texts::commandsSuffix);
        } else if (mo.state()) {
          text = qs(mo.state()->entry.text);
        }
        // Without a status an empty tone is passed. The closed case does not come here and keeps
        // the text3 colour.
        color = kit::textColorForTone(mo.status() ? mo.status()->tone : std::string());
      }
      line->setText(text);
      dot->setColor(color);
      // The two buttons share one place in the line: exactly one of them is visible after each
      // refresh.
      enable->setVisible(closed);
      enable->setEnabled(!mo.busy());
      syncNow->setVisible(!closed);
      syncNow->setEnabled(!mo.busy());
      disable->setVisible(!closed);
    });
  }
};

}  // namespace

// The returned page has no parent yet, and the model must outlive it.
AccountPageWidget* makeOverviewPage(AccountModel& model) { return new OverviewPage(model); }

}  // namespace quorvel_app::account_views
