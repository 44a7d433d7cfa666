/*
 * Offers export, import, the data folder, recovery and the import of habits from another launcher,
 * each as a button that calls one method of a shared model. The model's change signal asks for a
 * refresh, which reads back failures, progress and status text. No result is handled in the click
 * handlers themselves, so a new action has to report through the model to be seen here.
 */
#include <QLabel>
#include <QPushButton>

#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/data_pane_model.hpp"
#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
namespace {

class DataPane final : public LivePane {
 public:
  explicit DataPane(const PaneContext& context)
      : model_(settings::DataPaneModel::create(
            *context.window, context.toast, Background::over(context.window->workQueue, context.window->mainQueue))) {
    kit::identify(this, "settings.pane.data");
    // Connected before the detection starts, so a change it announces reaches the pane even if it
    // comes at once.
    watch_ = model_->changed.connect([this] { refreshLater(); });
    model_->detectAlfred();  // each time the pane is shown
    setUp();
  }
  // The model is shared and may live on after the pane; without this its signal would call a
  // handler holding a dead pointer.
  ~DataPane() override { model_->changed.disconnect(watch_); }

 protected:
  void build(Form& form) override {
    failure_ = form.region<std::optional<Notice>>();
    Section transfer = form.section(kit::qs(tx::sectionTransfer));
    const int h = kit::size("controlH");
    // Captures by reference, which is fine because the helper is used only inside build(). What
    // stays connected to the button is the action passed in, and those capture only the pane.
    auto button = [&](std::string_view title, std::string_view id, std::function<void()> action) {
      QPushButton* b = new kit::SecondaryButton(kit::qs(title), h);
      kit::identify(b, id);
      QObject::connect(b, &QPushButton::clicked, this, std::move(action));
      return b;
    };
    // Kept in a member because refresh() disables it during an export. The import, data folder and
    // recovery buttons don't change later, so no pointer to them is kept.
    export_ = button(tx::exportButton, "settings.export", [this] { model_->exportCommands(); });
    transfer.row(kit::qs(tx::exportRow), export_);
    transfer.row(kit::qs(tx::importRow), button(tx::importButton, "settings.import", [this] { model_->importFile(); }));
    transfer.row(kit::qs(tx::dataFolderRow),
                 button(tx::openDataFolder, "settings.openDataFolder", [this] { model_->openDataFolder(); }));
    transfer.row(kit::qs(tx::recoveryRow),
                 button(tx::recoveryButton, "settings.recovery", [this] { model_->openRecovery(); }));

    Section alfred = form.section(kit::qs(tx::sectionAlfred));
    alfredImport_ = button(tx::alfredImport, "settings.alfred.import", [this] { model_->importAlfredHabits(); });
    alfred.row(kit::qs(tx::alfredRow), alfredImport_);
    alfredStatus_ = kit::label(QString(), "caption", kit::FontWeight::regular, kit::ColorName::text2);
    alfred.add(alfredStatus_);
  }

  // Derives all changing widget state from the model on each call, so several changes can be
  // covered by one refresh.
  void refresh() override {
    showNotice(*failure_, kit::Tone::danger, tx::operationFailedTitle, model_->failure());
    export_->setEnabled(!model_->exporting());
    // Caption and enabled state come from separate questions to the model: the caption shows
    // whether an import is running, while canImportAlfred() alone decides whether the button can
    // be pressed.
    alfredImport_->setText(kit::qs(model_->importing() ? tx::alfredImporting : tx::alfredImport));
    alfredImport_->setEnabled(model_->canImportAlfred());
    alfredStatus_->setText(kit::qs(model_->alfredStatusText()));
  }

 private:
  std::shared_ptr<settings::DataPaneModel> model_;
  std::uint64_t watch_ = 0;
  NoticeRegion* failure_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* alfredImport_ = nullptr;
  QLabel* alfredStatus_ = nullptr;
};

}  // namespace

QWidget* makeDataPane(const PaneContext& context) { return new DataPane(context); }

}  // namespace quorvel_app::settings_views
