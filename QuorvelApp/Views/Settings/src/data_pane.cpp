#include <QPushButton>
#include <QTimer>

#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/data_pane_model.hpp"
#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
namespace {

class DataPane final : public RebuildingPane {
public:
    explicit DataPane(const PaneContext& context)
        : model_(settings::DataPaneModel::create(
              *context.window, context.toast,
              Background::over(context.window->workQueue, context.window->mainQueue))) {
        kit::identify(this, "settings.pane.data");
        watch_ = model_->changed.connect([this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
        model_->detectAlfred();  // each time the pane is shown
        rebuild();
    }
    ~DataPane() override { model_->changed.disconnect(watch_); }

protected:
    void build(Form& form) override {
        if (const auto& failure = model_->failure())
            form.add(new kit::InfoBar(kit::Tone::danger, kit::qs(tx::operationFailedTitle), kit::qs(*failure)));
        Section transfer = form.section(kit::qs(tx::sectionTransfer));
        const int h = kit::size("controlH");
        auto button = [&](std::string_view title, std::string_view id, bool enabled, std::function<void()> action) {
            QPushButton* b = new kit::SecondaryButton(kit::qs(title), h);
            kit::identify(b, id);
            b->setEnabled(enabled);
            QObject::connect(b, &QPushButton::clicked, this, std::move(action));
            return b;
        };
        transfer.row(kit::qs(tx::exportRow),
                     button(tx::exportButton, "settings.export", !model_->exporting(), [this] { model_->exportCommands(); }));
        transfer.row(kit::qs(tx::importRow), button(tx::importButton, "settings.import", true, [this] { model_->importFile(); }));
        transfer.row(kit::qs(tx::dataFolderRow),
                     button(tx::openDataFolder, "settings.openDataFolder", true, [this] { model_->openDataFolder(); }));
        transfer.row(kit::qs(tx::recoveryRow),
                     button(tx::recoveryButton, "settings.recovery", true, [this] { model_->openRecovery(); }));

        Section alfred = form.section(kit::qs(tx::sectionAlfred));
        alfred.row(kit::qs(tx::alfredRow),
                   button(model_->importing() ? tx::alfredImporting : tx::alfredImport, "settings.alfred.import",
                          model_->canImportAlfred(), [this] { model_->importAlfredHabits(); }));
        alfred.add(kit::label(kit::qs(model_->alfredStatusText()), "caption", kit::FontWeight::regular, kit::ColorName::text2));
    }

private:
    std::shared_ptr<settings::DataPaneModel> model_;
    std::uint64_t watch_ = 0;
};

}  // namespace

QWidget* makeDataPane(const PaneContext& context) { return new DataPane(context); }

}  // namespace quorvel_app::settings_views
