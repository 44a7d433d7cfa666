// The devices of the account: sort order, rename, remove, and deleting a removed device's cloud data.
#include <QBoxLayout>
#include <QKeyEvent>
#include <QShortcut>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "view_texts.hpp"

namespace quorvel_app::account_views {

namespace {

// Builds one caption cell of a row. With atLeast false the width is fixed, so the cell takes the
// same space even when its text is empty; with true the width is only a floor and longer text
// widens it. The alignment passed in is horizontal; vertical centering is always added.
QLabel* cell(const QString& text, int width, bool atLeast, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = kit::paragraph(text, "caption");
  label->setWordWrap(false);
  label->setAlignment(alignment | Qt::AlignVCenter);
  if (atLeast) {
    label->setMinimumWidth(width);
  } else {
    label->setFixedWidth(width);
  }
  return label;
}

// The frame of the page is built once and the rows are rebuilt only when the data behind them
// changes. Buttons and fields just call the model; what they change comes back through the
// refresher, which compares the model with shown_.
class DevicesPage : public AccountPageWidget {
 public:
  explicit DevicesPage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s3"));
    setLayout(layout);
    auto* top = row(space("s3"));
    top->addStretch();
    auto* sort = makeLink({}, "account.devices.sort");
    connect(sort, &QAbstractButton::clicked, this, [this] { model().toggleSort(); });
    top->addWidget(sort);
    layout->addLayout(top);
    auto* loading = makeLoadingHint(QString::fromUtf8(texts::readingDevices), "account.devices.loading");
    layout->addWidget(loading);
    rows_ = new RowsBox(space("s2"));
    layout->addWidget(rows_);
    auto* empty = kit::paragraph(QString::fromUtf8(texts::noDevices), "body", FontWeight::regular, ColorName::text2);
    kit::identify(empty, "account.devices.empty");
    layout->addWidget(empty);

    // onRefresh runs the refresher at once, so rows_ and the captured widgets must exist before
    // this call. The local pointers are captured by value because the refresher outlives the
    // constructor.
    onRefresh([=, this] {
      const auto& mo = model();
      sort->setText(QString::fromUtf8(mo.oldestFirst() ? texts::sortOldest : texts::sortRecent));
      sort->setEnabled(!mo.busy() && !mo.devicesLoading());
      // A list that is absent and a list without devices both count as having no rows.
      const bool hasRows = mo.devices() && !mo.devices()->devices.empty();
      loading->setVisible(mo.devicesLoading());
      // Before the first load has started, the empty box is shown and the "no devices" text stays
      // hidden; that text needs a finished load with no rows.
      rows_->setVisible(!mo.devicesLoading() && (!mo.devicesLoaded() || hasRows));
      empty->setVisible(!mo.devicesLoading() && mo.devicesLoaded() && !hasRows);
      // The tuple holds what a rebuild depends on. The typed name is left out on purpose:
      // rebuilding on each keystroke would replace the field being edited, so typing only reaches
      // the branch that updates the save button.
      const auto shown = std::make_tuple(mo.devices(), mo.renameId(), mo.busy());
      if (shown != shown_) {
        shown_ = shown;
        rebuild();
      } else if (renameSave_) {
        renameSave_->setEnabled(!mo.busy() && !account::trimBlanks(mo.renameText()).empty());
      }
    });
  }

 private:
  void rebuild() {
    rows_->clearRows();
    // The old save button goes away with its row, so the pointer is dropped here, before a later
    // refresh could use it. makeRow sets it again if a device is still being renamed.
    renameSave_ = nullptr;
    const auto& mo = model();
    if (!mo.devices()) return;
    const auto& list = mo.devices()->devices;
    for (std::size_t index = 0; index < list.size(); ++index) {
      // The index is the position in the sorted list, not an identity: the first row is
      // "account.devices.row.0" whichever device the sort puts there.
      rows_->addRow(makeRow(list[index], std::to_string(index)));
      rows_->addRow(new kit::Divider());
    }
  }

  // Builds a row either as a name with its actions or, when the model's rename id matches this
  // device, as an editor with save and cancel. The enabled states are set from the busy flag at
  // build time, which is why a change of that flag triggers a rebuild.
  QWidget* makeRow(const account::DeviceRow& device, const std::string& index) {
    // One line of fixed-width cells, so the columns of the rows line up.
    auto* widget = new QWidget;
    auto* layout = row(space("s3"));
    widget->setLayout(layout);
    kit::identify(widget, "account.devices.row." + index);
    const bool busy = model().busy();
    const double height = kit::Theme::shared().size("controlH");
    const bool renaming = model().renameId() == device.deviceId;
    if (renaming) {
      auto* field = makeTextField(qs(account::texts::deviceNamePrompt), "account.devices.renameText." + index, 200);
      field->setFixedWidth(200);
      // Rows are rebuilt, so the field is filled once and only writes back.
      field->setText(qs(model().renameText()));
      // textEdited reports typing only, not setText, so filling the field does not write to the
      // model.
      connect(field, &QLineEdit::textEdited, this,
              [this](const QString& s) { model().renameText.set(s.toStdString()); });
      connect(field, &QLineEdit::returnPressed, this, [this] { model().saveRename(); });
      layout->addWidget(field);
      renameSave_ = new kit::SecondaryButton(QString::fromUtf8(texts::save), height);
      kit::identify(renameSave_, "account.devices.renameSave." + index);
      // This repeats the refresher's condition because a refresh that rebuilds skips the branch
      // that updates the button. A name made only of blanks counts as empty.
      renameSave_->setEnabled(!busy && !account::trimBlanks(model().renameText()).empty());
      connect(renameSave_, &QAbstractButton::clicked, this, [this] { model().saveRename(); });
      layout->addWidget(renameSave_);
      auto* cancel = new kit::SecondaryButton(qs(account::texts::cancel), height);
      kit::identify(cancel, "account.devices.renameCancel." + index);
      cancel->setEnabled(!busy);
      // The shortcut belongs to the button, so Escape cancels only while this row is being edited
      // and the button is enabled.
      cancel->setShortcut(QKeySequence(Qt::Key_Escape));
      connect(cancel, &QAbstractButton::clicked, this, [this] { model().cancelRename(); });
      layout->addWidget(cancel);
      // Each rebuild during a rename creates a new field, so the focus has to be requested again.
      field->setFocus();
    } else {
      auto* name = kit::elidedLabel(qs(device.name), 1, "body", FontWeight::medium);
      // The name gives way first when the row is tight: it is elided, but never narrower than 140.
      name->setMinimumWidth(140);
      name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      layout->addWidget(name);
    }
    layout->addWidget(cell(qs(device.platformText), 64, false));
    // An empty text keeps the 36 wide column in place for the other devices, so the cells after it
    // stay aligned.
    layout->addWidget(cell(device.current ? QString::fromUtf8(texts::thisMac) : QString(), 36, false));
    layout->addWidget(cell(qs(device.lastSyncText), 110, true));
    const auto records = QString::number(device.recordCount) + qs(account::texts::countSuffix);
    layout->addWidget(cell(records, 64, false, Qt::AlignRight));
    // The editor is wider than a name: the joined date makes room for it, so the row still fits the window.
    if (!renaming) layout->addWidget(cell(qs(device.createdText), 84, false));
    layout->addStretch();
    if (renaming) {
      // While the name is edited, its save and cancel buttons stand in for the row's actions.
    } else if (device.removed) {
      auto* remove = new kit::SecondaryButton(QString::fromUtf8(texts::deleteData), height);
      kit::identify(remove, "account.devices.deleteData." + index);
      remove->setEnabled(!busy);
      // The device is captured by value, since the list it came from may be replaced while this
      // button still exists.
      connect(remove, &QAbstractButton::clicked, this, [this, device] { model().confirmDeleteDeviceData(device); });
      layout->addWidget(remove);
    } else {
      auto* rename = new kit::SecondaryButton(QString::fromUtf8(texts::rename), height);
      kit::identify(rename, "account.devices.rename." + index);
      rename->setEnabled(!busy);
      connect(rename, &QAbstractButton::clicked, this, [this, device] { model().startRename(device); });
      auto* remove = new kit::SecondaryButton(qs(account::texts::remove), height);
      kit::identify(remove, "account.devices.remove." + index);
      remove->setEnabled(!busy);
      connect(remove, &QAbstractButton::clicked, this, [this, device] { model().confirmRemoveDevice(device); });
      layout->addWidget(rename);
      layout->addWidget(remove);
    }
    // Screen readers get the row as one sentence. Empty parts are skipped so no separator is
    // doubled: a device that is not the current one and has no sync text gives just name, platform
    // and record count.
    QStringList parts;
    for (const auto& part :
         {qs(device.name), qs(device.platformText), device.current ? QString::fromUtf8(texts::thisMac) : QString(),
          qs(device.lastSyncText), records})
      if (!part.isEmpty()) parts << part;
    widget->setAccessibleDescription(parts.join(QStringLiteral("，")));
    return widget;
  }

  RowsBox* rows_ = nullptr;
  // Null unless a row is being renamed; the row owns the button.
  QAbstractButton* renameSave_ = nullptr;
  // Starts as no list, no rename and busy. An idle model differs from this, so its first refresh
  // builds the rows; a busy model without a list compares equal, and there would be nothing to
  // build.
  std::tuple<std::optional<account::DeviceList>, std::optional<std::string>, bool> shown_{std::nullopt, std::nullopt,
                                                                                          true};
};

}  // namespace

// The page is returned without a parent, so the caller has to give it one or delete it. It keeps a
// reference to the model, which must outlive it.
AccountPageWidget* makeDevicesPage(AccountModel& model) { return new DevicesPage(model); }

}  // namespace quorvel_app::account_views
