#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "drop_zone.hpp"
#include "panes.hpp"
#include "quorvel_app/review_views/window_style.hpp"
#include "quorvel_app/settings/apps_pane_model.hpp"
#include "quorvel_app/settings/diagnose_model.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/copy.hpp"

namespace quorvel_app::settings_views {
namespace ws = window_style;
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
        ws::identify(this, "settings.pane.apps");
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
        const int h = ws::size("controlH");
        if (const auto& failure = model_->failure())
            form.add(ws::infoBar(ws::Tone::danger, ws::qs(tx::operationFailedTitle), ws::qs(*failure)));

        Section catalog = form.section(ws::qs(tx::sectionCatalog));
        auto* rescanRow = new QHBoxLayout;
        rescanRow->setSpacing(ws::space("s3"));
        QPushButton* rescan = ws::secondaryButton(ws::qs(model_->scanning() ? tx::scanning : tx::rescanNow), h);
        ws::identify(rescan, "settings.rescan");
        rescan->setEnabled(!model_->scanning());
        QObject::connect(rescan, &QPushButton::clicked, this, [this] { model_->rescan(); });
        rescanRow->addWidget(rescan);
        if (const auto& result = model_->result()) {
            QLabel* text = ws::label(ws::qs(*result), "caption", QFont::Normal, "text2");
            ws::identify(text, "settings.rescan.result");
            rescanRow->addWidget(text);
        }
        rescanRow->addStretch();
        catalog.add(rescanRow);

        buildDiagnose(form);
        buildRoots(form);
        buildHidden(form);
        buildSystemItems(form);

        Section habits = form.section(ws::qs(tx::sectionHabits));
        QPushButton* clear = ws::secondaryButton(ws::qs(tx::clearHabits), h);
        ws::identify(clear, "settings.habits.clear");
        QObject::connect(clear, &QPushButton::clicked, this, [this] {
            if (ws::confirm(this, ws::qs(tx::clearHabitsTitle), ws::qs(tx::clearHabitsMessage), ws::qs(tx::clearHabits),
                            "settings.confirm.primary", "settings.confirm.cancel"))
                model_->clearHabits();
        });
        habits.row(ws::qs(tx::habitsRow), clear);
    }

private:
    void buildDiagnose(Form& form) {
        Section section = form.section(ws::qs(tx::sectionDiagnose));
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(ws::space("s2"));
        QLineEdit* input = ws::textField(ws::qs(tx::diagnosePrompt));
        ws::identify(input, "settings.diagnose.input");
        input->setAccessibleName(ws::qs(tx::diagnosePrompt));
        input->setText(ws::qs(diagnose_.query()));
        QPushButton* check = ws::secondaryButton(ws::qs(tx::diagnoseCheck), ws::size("controlH") + ws::space("s2"));
        ws::identify(check, "settings.diagnose.check");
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
        section.add(new DropZone(ws::qs(tx::diagnoseDrop),
                                 [this](const std::vector<std::string>& paths) { return diagnose_.handleDrop(paths); }));
        if (const auto& failure = diagnose_.failure())
            section.add(ws::infoBar(ws::Tone::danger, ws::qs(tx::operationFailedTitle), ws::qs(*failure)));
        if (const auto& result = diagnose_.result()) {
            const auto tone = diagnose_.tone() == "info" ? ws::Tone::info : ws::Tone::warning;
            QWidget* bar = ws::infoBar(tone, ws::qs(Copy::dropStatus(result->verdict)), ws::qs(result->detail));
            ws::identify(bar, "settings.diagnose.result");
            bar->setAccessibleDescription(ws::qs(result->verdict));
            section.add(bar);
            if (const auto title = diagnose_.actionTitle()) {
                QPushButton* action = ws::secondaryButton(ws::qs(*title), ws::size("controlH"));
                ws::identify(action, "settings.diagnose.action");
                QObject::connect(action, &QPushButton::clicked, this, [this] { diagnose_.runAction(); });
                auto* line = new QHBoxLayout;
                line->addWidget(action);
                line->addStretch();
                section.add(line);
            }
        }
    }

    void buildRoots(Form& form) {
        Section section = form.section(ws::qs(tx::sectionRoots));
        section.name("settings.roots", ws::qs(tx::sectionRoots));
        int i = 0;
        for (const RootStatus& root : model_->roots()) {
            if (i > 0) section.add(ws::divider(Qt::Horizontal));
            const std::string index = std::to_string(i++);
            auto* content = new QWidget;
            auto* line = new QHBoxLayout(content);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(ws::space("s3"));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(ws::middleElidedLabel(ws::qs(root.path)));
            texts->addWidget(ws::label(ws::qs(settings::rootStatusLine(root.exists, root.builtin, root.enabled)), "caption",
                                       QFont::Normal, root.exists ? "text2" : "warningFg"));
            line->addLayout(texts, 1);
            if (root.builtin) {
                auto* toggle = new QCheckBox;
                toggle->setChecked(model_->builtinRootOn(root.path));
                toggle->setAccessibleName(ws::qs(root.path));
                ws::identify(toggle, "settings.roots.toggle." + index);
                toggle->setAccessibleName(ws::qs(root.path));
                const std::string p = root.path;
                QObject::connect(toggle, &QCheckBox::toggled, this, [this, p](bool on) { model_->setBuiltinRoot(p, on); });
                line->addWidget(toggle);
            } else {
                QPushButton* remove = ws::secondaryButton(ws::qs(tx::remove), ws::size("controlH"));
                ws::identify(remove, "settings.roots.remove." + index);
                const std::string p = root.path;
                QObject::connect(remove, &QPushButton::clicked, this, [this, p] { model_->removeRoot(p); });
                line->addWidget(remove);
            }
            QWidget* row = ws::listRow(content);
            ws::identify(row, "settings.roots.row." + index);
            section.add(row);
        }
        auto* addLine = new QHBoxLayout;
        addLine->addStretch();
        QPushButton* add = ws::secondaryButton(ws::qs(tx::addFolder), ws::size("controlH"));
        ws::identify(add, "settings.roots.add");
        QObject::connect(add, &QPushButton::clicked, this, [this] { model_->pickFolder(); });
        addLine->addWidget(add);
        section.add(addLine);
    }

    void buildHidden(Form& form) {
        Section section = form.section(ws::qs(tx::sectionHidden));
        section.name("settings.hidden", ws::qs(tx::sectionHidden));
        if (model_->hidden().empty()) section.add(ws::label(ws::qs(tx::noHidden), "body", QFont::Normal, "text2"));
        int i = 0;
        for (const auto& entry : model_->hidden()) {
            if (i > 0) section.add(ws::divider(Qt::Horizontal));
            const std::string index = std::to_string(i++);
            auto* content = new QWidget;
            auto* line = new QHBoxLayout(content);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(ws::label(ws::qs(entry.title)));
            line->addStretch();
            QPushButton* restore = ws::secondaryButton(ws::qs(tx::restore), ws::size("controlH"));
            restore->setAccessibleName(ws::qs("恢复“" + entry.title + "”"));
            restore->setObjectName(ws::qs("settings.hidden.restore." + index));
            const std::string key = entry.key;
            QObject::connect(restore, &QPushButton::clicked, this, [this, key] { model_->unhide(key); });
            line->addWidget(restore);
            QWidget* row = ws::listRow(content);
            ws::identify(row, "settings.hidden.row." + index);
            section.add(row);
        }
    }

    void buildSystemItems(Form& form) {
        Section section = form.section(ws::qs(tx::sectionSystemItems));
        section.name("settings.systemItems", ws::qs(tx::sectionSystemItems));
        for (settings::SystemItemGroup group : settings::kSystemItemGroups) {
            bool first = true;
            for (const auto& item : model_->systemItems()) {
                if (settings::systemItemGroup(item.id) != group) continue;
                if (first) {
                    QLabel* header = ws::label(ws::qs(settings::groupHeader(group)), "caption", QFont::DemiBold, "text2");
                    header->setContentsMargins(0, group == settings::SystemItemGroup::panes ? 0 : ws::space("s4"), 0,
                                               ws::space("s1"));
                    section.add(header);
                } else {
                    section.add(ws::divider(Qt::Horizontal));
                }
                first = false;
                auto* line = new QHBoxLayout;
                line->setSpacing(ws::space("s3"));
                auto* toggle = new QCheckBox;
                // The whole label area flips the switch; the switch alone speaks for accessibility.
                auto* area = new TapArea([toggle] { toggle->toggle(); });
                area->setObjectName(ws::qs("settings.systemItems." + item.id + ".label"));
                area->setAccessibleName(QString());
                auto* texts = new QVBoxLayout(area);
                texts->setContentsMargins(0, 0, 0, 0);
                texts->setSpacing(2);
                texts->addWidget(ws::label(ws::qs(item.title)));
                if (item.dangerous) texts->addWidget(ws::label(ws::qs(tx::confirmsFirst), "caption", QFont::Normal, "text2"));
                line->addWidget(area, 1);
                toggle->setChecked(item.enabled);
                toggle->setAccessibleName(ws::qs(item.title));
                toggle->setAccessibleDescription(item.dangerous ? ws::qs(tx::confirmsFirst) : QString());
                toggle->setObjectName(ws::qs("settings.systemItems." + item.id));
                const SystemItems::Entry entry = item;
                QObject::connect(toggle, &QCheckBox::toggled, this, [this, entry](bool on) { model_->setSystemItem(entry, on); });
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
