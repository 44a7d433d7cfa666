#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "drop_zone.hpp"
#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/apps_pane_model.hpp"
#include "quorvel_app/settings/diagnose_model.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/copy.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
namespace {

// A plain area that runs its action on a click anywhere inside it.
class TapArea final : public QWidget {
public:
    explicit TapArea(std::function<void()> tapped) : tapped_(std::move(tapped)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tapped_) tapped_();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::function<void()> tapped_;
};

class AppsPane final : public RebuildingPane {
public:
    explicit AppsPane(const PaneContext& context)
        : model_(settings::AppsPaneModel::create(context.window->engine, context.window->settings, context.toast,
                                                 context.window->debugPickFolder, context.window->desktop,
                                                 Background::over(context.window->workQueue, context.window->mainQueue))),
          diagnose_(context.window->engine,
                    {[this](const std::string& key) { model_->unhide(key); },
                     [this](const std::string& folder) { model_->addRoot(folder); }, [this] { model_->rescan(); }}) {
        kit::identify(this, "settings.pane.apps");
        auto later = [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); };
        watch_ = model_->changed.connect(later);
        diagnoseWatch_ = diagnose_.changed.connect(later);
        model_->load();
        rebuild();
    }
    ~AppsPane() override {
        model_->changed.disconnect(watch_);
        diagnose_.changed.disconnect(diagnoseWatch_);
    }

protected:
    void build(Form& form) override {
        const int h = kit::size("controlH");
        if (const auto& failure = model_->failure())
            form.add(new kit::InfoBar(kit::Tone::danger, kit::qs(tx::operationFailedTitle), kit::qs(*failure)));

        Section catalog = form.section(kit::qs(tx::sectionCatalog));
        auto* rescanRow = new QHBoxLayout;
        rescanRow->setSpacing(kit::space("s3"));
        QPushButton* rescan = new kit::SecondaryButton(kit::qs(model_->scanning() ? tx::scanning : tx::rescanNow), h);
        kit::identify(rescan, "settings.rescan");
        rescan->setEnabled(!model_->scanning());
        QObject::connect(rescan, &QPushButton::clicked, this, [this] { model_->rescan(); });
        rescanRow->addWidget(rescan);
        if (const auto& result = model_->result()) {
            QLabel* text = kit::label(kit::qs(*result), "caption", kit::FontWeight::regular, kit::ColorName::text2);
            kit::identify(text, "settings.rescan.result");
            rescanRow->addWidget(text);
        }
        rescanRow->addStretch();
        catalog.add(rescanRow);

        buildDiagnose(form);
        buildRoots(form);
        buildHidden(form);
        buildSystemItems(form);

        Section habits = form.section(kit::qs(tx::sectionHabits));
        QPushButton* clear = new kit::SecondaryButton(kit::qs(tx::clearHabits), h);
        kit::identify(clear, "settings.habits.clear");
        QObject::connect(clear, &QPushButton::clicked, this, [this] {
            if (kit::confirm(this, kit::qs(tx::clearHabitsTitle), kit::qs(tx::clearHabitsMessage), kit::qs(tx::clearHabits),
                            kit::qs(settings::texts::cancel), "settings.confirm.primary", "settings.confirm.cancel"))
                model_->clearHabits();
        });
        habits.row(kit::qs(tx::habitsRow), clear);
    }

private:
    void buildDiagnose(Form& form) {
        Section section = form.section(kit::qs(tx::sectionDiagnose));
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(kit::space("s2"));
        QLineEdit* input = new kit::TextField(kit::qs(tx::diagnosePrompt));
        kit::identify(input, "settings.diagnose.input");
        input->setAccessibleName(kit::qs(tx::diagnosePrompt));
        input->setText(kit::qs(diagnose_.query()));
        QPushButton* check = new kit::SecondaryButton(kit::qs(tx::diagnoseCheck), kit::size("controlH") + kit::space("s2"));
        kit::identify(check, "settings.diagnose.check");
        check->setEnabled(diagnose_.canCheck());
        QObject::connect(input, &QLineEdit::textEdited, this, [this, check](const QString& text) {
            diagnose_.setQuery(text.toStdString());
            check->setEnabled(diagnose_.canCheck());
        });
        QObject::connect(input, &QLineEdit::returnPressed, this, [this] { diagnose_.check(); });
        QObject::connect(check, &QPushButton::clicked, this, [this] { diagnose_.check(); });
        nameRow->addWidget(input, 1);
        nameRow->addWidget(check);
        section.add(nameRow);
        section.add(new DropZone(kit::qs(tx::diagnoseDrop),
                                 [this](const std::vector<std::string>& paths) { return diagnose_.handleDrop(paths); }));
        if (const auto& failure = diagnose_.failure())
            section.add(new kit::InfoBar(kit::Tone::danger, kit::qs(tx::operationFailedTitle), kit::qs(*failure)));
        if (const auto& result = diagnose_.result()) {
            const auto tone = diagnose_.tone() == "info" ? kit::Tone::info : kit::Tone::warning;
            QWidget* bar = new kit::InfoBar(tone, kit::qs(Copy::dropStatus(result->verdict)), kit::qs(result->detail));
            kit::identify(bar, "settings.diagnose.result");
            bar->setAccessibleDescription(kit::qs(result->verdict));
            section.add(bar);
            if (const auto title = diagnose_.actionTitle()) {
                QPushButton* action = new kit::SecondaryButton(kit::qs(*title), kit::size("controlH"));
                kit::identify(action, "settings.diagnose.action");
                QObject::connect(action, &QPushButton::clicked, this, [this] { diagnose_.runAction(); });
                auto* line = new QHBoxLayout;
                line->addWidget(action);
                line->addStretch();
                section.add(line);
            }
        }
    }

    void buildRoots(Form& form) {
        Section section = form.section(kit::qs(tx::sectionRoots));
        section.name("settings.roots", kit::qs(tx::sectionRoots));
        int i = 0;
        for (const RootStatus& root : model_->roots()) {
            if (i > 0) section.add(new kit::Divider(Qt::Horizontal));
            const std::string index = std::to_string(i++);
            auto* content = new QWidget;
            auto* line = new QHBoxLayout(content);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(kit::space("s3"));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(kit::elidedLabel(kit::qs(root.path), 1, "body", kit::FontWeight::regular, kit::ColorName::text, Qt::ElideMiddle));
            texts->addWidget(kit::label(kit::qs(settings::rootStatusLine(root.exists, root.builtin, root.enabled)), "caption",
                                       kit::FontWeight::regular, root.exists ? kit::ColorName::text2 : kit::ColorName::warningFg));
            line->addLayout(texts, 1);
            if (root.builtin) {
                auto* toggle = new kit::Toggle;
                toggle->setChecked(model_->builtinRootOn(root.path));
                toggle->setAccessibleName(kit::qs(root.path));
                kit::identify(toggle, "settings.roots.toggle." + index);
                toggle->setAccessibleName(kit::qs(root.path));
                const std::string p = root.path;
                QObject::connect(toggle, &QAbstractButton::toggled, this, [this, p](bool on) { model_->setBuiltinRoot(p, on); });
                line->addWidget(toggle);
            } else {
                QPushButton* remove = new kit::SecondaryButton(kit::qs(tx::remove), kit::size("controlH"));
                kit::identify(remove, "settings.roots.remove." + index);
                const std::string p = root.path;
                QObject::connect(remove, &QPushButton::clicked, this, [this, p] { model_->removeRoot(p); });
                line->addWidget(remove);
            }
            QWidget* row = new kit::SettingsListRow(content);
            kit::identify(row, "settings.roots.row." + index);
            section.add(row);
        }
        auto* addLine = new QHBoxLayout;
        addLine->addStretch();
        QPushButton* add = new kit::SecondaryButton(kit::qs(tx::addFolder), kit::size("controlH"));
        kit::identify(add, "settings.roots.add");
        QObject::connect(add, &QPushButton::clicked, this, [this] { model_->pickFolder(); });
        addLine->addWidget(add);
        section.add(addLine);
    }

    void buildHidden(Form& form) {
        Section section = form.section(kit::qs(tx::sectionHidden));
        section.name("settings.hidden", kit::qs(tx::sectionHidden));
        if (model_->hidden().empty()) section.add(kit::label(kit::qs(tx::noHidden), "body", kit::FontWeight::regular, kit::ColorName::text2));
        int i = 0;
        for (const auto& entry : model_->hidden()) {
            if (i > 0) section.add(new kit::Divider(Qt::Horizontal));
            const std::string index = std::to_string(i++);
            auto* content = new QWidget;
            auto* line = new QHBoxLayout(content);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(kit::label(kit::qs(entry.title)));
            line->addStretch();
            QPushButton* restore = new kit::SecondaryButton(kit::qs(tx::restore), kit::size("controlH"));
            restore->setAccessibleName(kit::qs("恢复“" + entry.title + "”"));
            restore->setObjectName(kit::qs("settings.hidden.restore." + index));
            const std::string key = entry.key;
            QObject::connect(restore, &QPushButton::clicked, this, [this, key] { model_->unhide(key); });
            line->addWidget(restore);
            QWidget* row = new kit::SettingsListRow(content);
            kit::identify(row, "settings.hidden.row." + index);
            section.add(row);
        }
    }

    void buildSystemItems(Form& form) {
        Section section = form.section(kit::qs(tx::sectionSystemItems));
        section.name("settings.systemItems", kit::qs(tx::sectionSystemItems));
        for (settings::SystemItemGroup group : settings::kSystemItemGroups) {
            bool first = true;
            for (const auto& item : model_->systemItems()) {
                if (settings::systemItemGroup(item.id) != group) continue;
                if (first) {
                    QLabel* header = kit::label(kit::qs(settings::groupHeader(group)), "caption", kit::FontWeight::semibold, kit::ColorName::text2);
                    header->setContentsMargins(0, group == settings::SystemItemGroup::panes ? 0 : kit::space("s4"), 0,
                                               kit::space("s1"));
                    section.add(header);
                } else {
                    section.add(new kit::Divider(Qt::Horizontal));
                }
                first = false;
                auto* line = new QHBoxLayout;
                line->setSpacing(kit::space("s3"));
                auto* toggle = new kit::Toggle;
                // The whole label area flips the switch; the switch alone speaks for accessibility.
                auto* area = new TapArea([toggle] { toggle->toggle(); });
                area->setObjectName(kit::qs("settings.systemItems." + item.id + ".label"));
                area->setAccessibleName(QString());
                auto* texts = new QVBoxLayout(area);
                texts->setContentsMargins(0, 0, 0, 0);
                texts->setSpacing(2);
                texts->addWidget(kit::label(kit::qs(item.title)));
                if (item.dangerous) texts->addWidget(kit::label(kit::qs(tx::confirmsFirst), "caption", kit::FontWeight::regular, kit::ColorName::text2));
                line->addWidget(area, 1);
                toggle->setChecked(item.enabled);
                toggle->setAccessibleName(kit::qs(item.title));
                toggle->setAccessibleDescription(item.dangerous ? kit::qs(tx::confirmsFirst) : QString());
                toggle->setObjectName(kit::qs("settings.systemItems." + item.id));
                const SystemItems::Entry entry = item;
                QObject::connect(toggle, &QAbstractButton::toggled, this, [this, entry](bool on) { model_->setSystemItem(entry, on); });
                line->addWidget(toggle);
                section.add(line);
            }
        }
    }

    std::shared_ptr<settings::AppsPaneModel> model_;
    settings::DiagnoseModel diagnose_;
    std::uint64_t watch_ = 0;
    std::uint64_t diagnoseWatch_ = 0;
};

}  // namespace

QWidget* makeAppsPane(const PaneContext& context) { return new AppsPane(context); }

}  // namespace quorvel_app::settings_views
