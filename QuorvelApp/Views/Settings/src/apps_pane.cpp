/*
 * Builds the pane for rescanning apps, diagnosing a typed query or dropped files, and managing
 * scan folders, hidden entries, system items and habits. Widgets send user actions to the apps
 * model or the diagnose model, and the change signals of both request a refresh that copies model
 * state back into the widgets. For each list, a show function reduces the model to comparable rows
 * and hands them to a region with a builder. The folder and system item lists then set states on
 * the controls their builders recorded, so the region must be shown before those records are read.
 */
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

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
  // Acts only if the left button is let go inside the area, so pressing and then dragging off
  // cancels. In an area 200 wide, a release at x = 210 still arrives here but does nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tapped_) tapped_();
  }
  // Accepting the press makes this widget the one that receives the matching release. An ignored
  // press would go on to the parent, and the release with it.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

 private:
  std::function<void()> tapped_;
};

// What the diagnosis shows: its verdict's bar and the remedy offered.
struct DiagnosisShown {
  // Kept as the model's string so that the struct compares by value; it becomes a kit tone only
  // when the bar is built.
  std::string tone;
  std::string verdict;
  std::string detail;
  // Title of the remedy's button; without a value the bar stands alone.
  std::optional<std::string> action;
  friend bool operator==(const DiagnosisShown&, const DiagnosisShown&) = default;
};

// What a scan folder's row is built from; its switch and status line follow the settings in place.
struct RootRowShape {
  std::string path;
  bool builtin = false;
  // Part of the shape because the status line's colour is chosen from it when the row is built,
  // and later updates change only the text.
  bool exists = false;
  friend bool operator==(const RootRowShape&, const RootRowShape&) = default;
};

struct HiddenRow {
  // Identifies the entry when it is restored; the title is only for display.
  std::string key;
  std::string title;
  friend bool operator==(const HiddenRow&, const HiddenRow&) = default;
};

// What a system item's row is built from; its switch follows the engine's list in place.
struct SystemItemRow {
  std::string id;
  std::string title;
  bool dangerous = false;
  friend bool operator==(const SystemItemRow&, const SystemItemRow&) = default;
};

// The parts of a scan folder's row that change in place; a folder of one's own has no switch.
struct RootControls {
  QLabel* status = nullptr;
  QAbstractButton* toggle = nullptr;
};

// Joins two models to one set of widgets. Both models call back into the pane through lambdas that
// hold this, so the connections made in the constructor are undone in the destructor.
class AppsPane final : public LivePane {
 public:
  explicit AppsPane(const PaneContext& context)
      : model_(settings::AppsPaneModel::create(context.window->engine, context.window->settings, context.toast,
                                               context.window->debugPickFolder, context.window->desktop,
                                               Background::over(context.window->workQueue, context.window->mainQueue))),
        diagnose_(context.window->engine,
                  {[this](const std::string& key) { model_->unhide(key); },
                   [this](const std::string& folder) { model_->addRoot(folder); }, [this] { model_->rescan(); }}) {
    kit::identify(this, "settings.pane.apps");
    // Both watches are connected before load(), so a change announced while loading is not missed.
    watch_ = model_->changed.connect([this] { refreshLater(); });
    diagnoseWatch_ = diagnose_.changed.connect([this] { refreshLater(); });
    model_->load();
    setUp();
  }
  // The apps model is shared and may outlive the pane, so its handler must go before the pane
  // does. The body runs before members are destroyed, which keeps both models valid for these
  // calls.
  ~AppsPane() override {
    model_->changed.disconnect(watch_);
    diagnose_.changed.disconnect(diagnoseWatch_);
  }

 protected:
  void build(Form& form) override {
    const int h = kit::size("controlH");
    // Regions are created in the order they should appear, so this one puts a failure above the
    // sections. They start without content here; refresh() fills them.
    failure_ = form.region<std::optional<Notice>>();

    Section catalog = form.section(kit::qs(tx::sectionCatalog));
    auto* rescanRow = new QHBoxLayout;
    rescanRow->setSpacing(kit::space("s3"));
    rescan_ = new kit::SecondaryButton(kit::qs(tx::rescanNow), h);
    kit::identify(rescan_, "settings.rescan");
    QObject::connect(rescan_, &QPushButton::clicked, this, [this] { model_->rescan(); });
    rescanRow->addWidget(rescan_);
    rescanResult_ = kit::label(QString(), "caption", kit::FontWeight::regular, kit::ColorName::text2);
    kit::identify(rescanResult_, "settings.rescan.result");
    rescanRow->addWidget(rescanResult_);
    rescanRow->addStretch();
    catalog.add(rescanRow);

    buildDiagnose(form);
    Section roots = form.section(kit::qs(tx::sectionRoots));
    roots.name("settings.roots", kit::qs(tx::sectionRoots));
    // Created before the add line below so that the folders are laid out above the button.
    roots_ = roots.region<std::vector<RootRowShape>>();
    auto* addLine = new QHBoxLayout;
    addLine->addStretch();
    QPushButton* add = new kit::SecondaryButton(kit::qs(tx::addFolder), kit::size("controlH"));
    kit::identify(add, "settings.roots.add");
    QObject::connect(add, &QPushButton::clicked, this, [this] { model_->pickFolder(); });
    addLine->addWidget(add);
    roots.add(addLine);
    // A removed folder's button hands the keyboard to "添加…", the control after the list.
    roots_->setFallbackFocus([add] { return add; });
    Section hidden = form.section(kit::qs(tx::sectionHidden));
    hidden.name("settings.hidden", kit::qs(tx::sectionHidden));
    hidden_ = hidden.region<std::vector<HiddenRow>>();
    Section systemItems = form.section(kit::qs(tx::sectionSystemItems));
    systemItems.name("settings.systemItems", kit::qs(tx::sectionSystemItems));
    systemItems_ = systemItems.region<std::vector<SystemItemRow>>();

    Section habits = form.section(kit::qs(tx::sectionHabits));
    QPushButton* clear = new kit::SecondaryButton(kit::qs(tx::clearHabits), h);
    kit::identify(clear, "settings.habits.clear");
    QObject::connect(clear, &QPushButton::clicked, this, [this] {
      // The habits are cleared only if the confirmation returns true; cancelling leaves the model
      // untouched.
      if (kit::confirm(this, kit::qs(tx::clearHabitsTitle), kit::qs(tx::clearHabitsMessage), kit::qs(tx::clearHabits),
                       kit::qs(settings::texts::cancel), "settings.confirm.primary", "settings.confirm.cancel"))
        model_->clearHabits();
    });
    habits.row(kit::qs(tx::habitsRow), clear);
  }

  // Brings the whole pane in line with both models, whichever of them changed. It doesn't touch
  // the query field, so a refresh can't overwrite text or move the cursor while the user types.
  void refresh() override {
    showNotice(*failure_, kit::Tone::danger, tx::operationFailedTitle, model_->failure());
    rescan_->setText(kit::qs(model_->scanning() ? tx::scanning : tx::rescanNow));
    rescan_->setEnabled(!model_->scanning());
    // No result hides the label, and the empty fallback then clears the text of an earlier scan.
    rescanResult_->setVisible(model_->result().has_value());
    rescanResult_->setText(kit::qs(model_->result().value_or(std::string())));
    showDiagnose();
    showRoots();
    showHidden();
    showSystemItems();
  }

 private:
  void buildDiagnose(Form& form) {
    Section section = form.section(kit::qs(tx::sectionDiagnose));
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(kit::space("s2"));
    QLineEdit* input = new kit::TextField(kit::qs(tx::diagnosePrompt));
    kit::identify(input, "settings.diagnose.input");
    input->setAccessibleName(kit::qs(tx::diagnosePrompt));
    // Starts from the model's query; from then on text flows only from the field to the model.
    input->setText(kit::qs(diagnose_.query()));
    check_ = new kit::SecondaryButton(kit::qs(tx::diagnoseCheck), kit::size("controlH") + kit::space("s2"));
    kit::identify(check_, "settings.diagnose.check");
    // textEdited fires for user input but not for setText(), so only typing reaches this handler.
    // The button is updated right here as well, so it follows each keystroke without relying on a
    // refresh.
    QObject::connect(input, &QLineEdit::textEdited, this, [this](const QString& text) {
      diagnose_.setQuery(text.toStdString());
      check_->setEnabled(diagnose_.canCheck());
    });
    QObject::connect(input, &QLineEdit::returnPressed, this, [this] { diagnose_.check(); });
    QObject::connect(check_, &QPushButton::clicked, this, [this] { diagnose_.check(); });
    nameRow->addWidget(input, 1);
    nameRow->addWidget(check_);
    section.add(nameRow);
    // The return value of handleDrop() is passed back to the drop zone, which accepts the drop
    // only when it is true.
    section.add(new DropZone(kit::qs(tx::diagnoseDrop),
                             [this](const std::vector<std::string>& paths) { return diagnose_.handleDrop(paths); }));
    diagnoseFailure_ = section.region<std::optional<Notice>>();
    diagnosis_ = section.region<std::optional<DiagnosisShown>>();
  }

  void showDiagnose() {
    check_->setEnabled(diagnose_.canCheck());
    showNotice(*diagnoseFailure_, kit::Tone::danger, tx::operationFailedTitle, diagnose_.failure());
    // Stays empty while there is no result, and showing the empty value is what clears an earlier
    // diagnosis from the region.
    std::optional<DiagnosisShown> shown;
    if (const auto& result = diagnose_.result())
      shown = DiagnosisShown{std::string(diagnose_.tone()), result->verdict, result->detail, diagnose_.actionTitle()};
    diagnosis_->show(shown, [&](QVBoxLayout& column, const std::optional<DiagnosisShown>& diagnosis) {
      if (!diagnosis) return;
      // Only "info" gives the neutral bar; any other tone string, known or not, is shown as a
      // warning.
      const auto tone = diagnosis->tone == "info" ? kit::Tone::info : kit::Tone::warning;
      QWidget* bar = new kit::InfoBar(tone, kit::qs(Copy::dropStatus(diagnosis->verdict)), kit::qs(diagnosis->detail));
      kit::identify(bar, "settings.diagnose.result");
      // The title carries the text Copy derives from the verdict, while the description keeps the
      // verdict itself.
      bar->setAccessibleDescription(kit::qs(diagnosis->verdict));
      column.addWidget(bar);
      if (!diagnosis->action) return;
      QPushButton* action = new kit::SecondaryButton(kit::qs(*diagnosis->action), kit::size("controlH"));
      kit::identify(action, "settings.diagnose.action");
      // The handler names no remedy: runAction() works from the diagnose model's own state, and
      // reaches the apps model through the callbacks given in the constructor.
      QObject::connect(action, &QPushButton::clicked, this, [this] { diagnose_.runAction(); });
      auto* line = new QHBoxLayout;
      line->addWidget(action);
      line->addStretch();
      column.addLayout(line);
    });
  }

  // The rows change with the folders; a row's switch and status line follow the settings in place.
  void showRoots() {
    const auto& roots = model_->roots();
    std::vector<RootRowShape> shape;
    // Leaves out the enabled state on purpose of the comparison: flipping a folder's switch gives
    // an equal shape, while adding, removing or reordering folders, or one ceasing to exist, gives
    // a different one.
    for (const RootStatus& root : roots) shape.push_back({root.path, root.builtin, root.exists});
    roots_->show(shape, [&](QVBoxLayout& column, const std::vector<RootRowShape>& rows) {
      // A build replaces the rows, so pointers to the old ones are dropped first. rootRow() then
      // appends one entry per row, which keeps this vector in step with the folders by index.
      rootControls_.clear();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) column.addWidget(new kit::Divider(Qt::Horizontal));
        column.addWidget(rootRow(rows[i], std::to_string(i)));
      }
    });
    // Runs after show() whether or not the builder ran, using the pointers from the latest build.
    // Stopping at the shorter length keeps both indexes in range.
    for (std::size_t i = 0; i < roots.size() && i < rootControls_.size(); ++i) {
      const RootStatus& root = roots[i];
      const QString line = kit::qs(settings::rootStatusLine(root.exists, root.builtin, root.enabled));
      RootControls& controls = rootControls_[i];
      controls.status->setText(line);
      controls.status->setAccessibleDescription(line);
      // A null switch marks a folder the user added, which has a remove button and only needs its
      // status text updated.
      if (!controls.toggle) continue;
      showChecked(controls.toggle, model_->builtinRootOn(root.path));
      controls.toggle->setAccessibleDescription(line);
    }
  }

  // One scan folder's row; its status line and switch join rootControls_.
  QWidget* rootRow(const RootRowShape& root, const std::string& index) {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kit::space("s3"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(kit::elidedLabel(kit::qs(root.path), 1, "body", kit::FontWeight::regular, kit::ColorName::text,
                                      Qt::ElideMiddle));
    QLabel* status = kit::label(QString(), "caption", kit::FontWeight::regular,
                                root.exists ? kit::ColorName::text2 : kit::ColorName::warningFg);
    kit::identify(status, "settings.roots.status." + index);
    texts->addWidget(status);
    // This reference is good only until the vector grows again, so the function fills it in before
    // another row is added.
    RootControls& controls = rootControls_.emplace_back();
    controls.status = status;
    line->addLayout(texts, 1);
    // The handlers capture their own copy of the path, as they run long after this call and must
    // not depend on the row data passed in.
    const std::string p = root.path;
    if (root.builtin) {
      auto* toggle = new kit::Toggle;
      toggle->setAccessibleName(kit::qs(root.path));
      kit::identify(toggle, "settings.roots.toggle." + index);
      QObject::connect(toggle, &QAbstractButton::toggled, this, [this, p](bool on) { model_->setBuiltinRoot(p, on); });
      line->addWidget(toggle);
      controls.toggle = toggle;
    } else {
      QPushButton* remove = new kit::SecondaryButton(kit::qs(tx::remove), kit::size("controlH"));
      kit::identify(remove, "settings.roots.remove." + index);
      QObject::connect(remove, &QPushButton::clicked, this, [this, p] { model_->removeRoot(p); });
      line->addWidget(remove);
    }
    QWidget* row = new kit::SettingsListRow(content);
    kit::identify(row, "settings.roots.row." + index);
    return row;
  }

  // Rebuilds from key and title alone. These rows have no state that changes in place, so unlike
  // the other two lists nothing is recorded or updated after show().
  void showHidden() {
    std::vector<HiddenRow> shown;
    for (const auto& entry : model_->hidden()) shown.push_back({entry.key, entry.title});
    hidden_->show(shown, [&](QVBoxLayout& column, const std::vector<HiddenRow>& hidden) {
      // An empty list gets a line of text instead of rows; the loop below then adds nothing.
      if (hidden.empty())
        column.addWidget(kit::label(kit::qs(tx::noHidden), "body", kit::FontWeight::regular, kit::ColorName::text2));
      int i = 0;
      for (const HiddenRow& entry : hidden) {
        if (i > 0) column.addWidget(new kit::Divider(Qt::Horizontal));
        // Taken after the divider check and then advanced: the first entry sees i = 0, gets no
        // divider and is named 0, and the second sees 1 and gets both.
        const std::string index = std::to_string(i++);
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(kit::label(kit::qs(entry.title)));
        line->addStretch();
        QPushButton* restore = new kit::SecondaryButton(kit::qs(tx::restore), kit::size("controlH"));
        // The buttons share one visible caption, so the entry's title goes into the accessible
        // name to tell them apart.
        restore->setAccessibleName(kit::qs("恢复“" + entry.title + "”"));
        kit::identify(restore, "settings.hidden.restore." + index);
        const std::string key = entry.key;
        QObject::connect(restore, &QPushButton::clicked, this, [this, key] { model_->unhide(key); });
        line->addWidget(restore);
        QWidget* row = new kit::SettingsListRow(content);
        kit::identify(row, "settings.hidden.row." + index);
        column.addWidget(row);
      }
    });
  }

  // The items are the engine's own and stay; their switches follow the engine's list in place.
  void showSystemItems() {
    const auto& items = model_->systemItems();
    std::vector<SystemItemRow> shape;
    for (const auto& item : items) shape.push_back({item.id, item.title, item.dangerous});
    systemItems_->show(
        shape, [&](QVBoxLayout& column, const std::vector<SystemItemRow>& rows) { buildSystemItems(column, rows); });
    // Pairs items and switches by list position, which holds because the builder stores each
    // switch at its item's index rather than in the order drawn.
    for (std::size_t i = 0; i < items.size() && i < systemToggles_.size(); ++i)
      showChecked(systemToggles_[i], items[i].enabled);
  }

  // The rows by group, each group in the list's order; systemToggles_ holds each row's switch at its place in the
  // list.
  void buildSystemItems(QVBoxLayout& column, const std::vector<SystemItemRow>& rows) {
    // Sized up front because the rows are made group by group, not in list order. If item 0
    // belongs to a later group than item 1, item 1 is drawn first, yet its switch still goes to
    // slot 1.
    systemToggles_.assign(rows.size(), nullptr);
    for (settings::SystemItemGroup group : settings::kSystemItemGroups) {
      bool first = true;
      // Each group walks the full list and picks out its own items, so index remains the position
      // in the whole list.
      for (std::size_t index = 0; index < rows.size(); ++index) {
        const SystemItemRow& item = rows[index];
        if (settings::systemItemGroup(item.id) != group) continue;
        // The header is added with the group's first item, so a group without items leaves no
        // header behind. Later items get a divider above them instead.
        if (first) {
          QLabel* header = kit::label(kit::qs(settings::groupHeader(group)), "caption", kit::FontWeight::semibold,
                                      kit::ColorName::text2);
          // The panes group has no space above its header; the other groups are set off from the
          // rows before them.
          header->setContentsMargins(0, group == settings::SystemItemGroup::panes ? 0 : kit::space("s4"), 0,
                                     kit::space("s1"));
          column.addWidget(header);
        } else {
          column.addWidget(new kit::Divider(Qt::Horizontal));
        }
        first = false;
        auto* line = new QHBoxLayout;
        line->setSpacing(kit::space("s3"));
        // Made before the label area, whose click action needs the pointer, though it is added to
        // the line after it.
        auto* toggle = new kit::Toggle;
        // The whole label area flips the switch; the switch alone speaks for accessibility.
        auto* area = new TapArea([toggle] { toggle->toggle(); });
        area->setObjectName(kit::qs("settings.systemItems." + item.id + ".label"));
        area->setAccessibleName(QString());
        auto* texts = new QVBoxLayout(area);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(kit::label(kit::qs(item.title)));
        if (item.dangerous)
          texts->addWidget(
              kit::label(kit::qs(tx::confirmsFirst), "caption", kit::FontWeight::regular, kit::ColorName::text2));
        line->addWidget(area, 1);
        toggle->setAccessibleName(kit::qs(item.title));
        toggle->setAccessibleDescription(item.dangerous ? kit::qs(tx::confirmsFirst) : QString());
        kit::identify(toggle, "settings.systemItems." + item.id);
        // The item is copied into the handler, which outlives this loop. Turning the switch on
        // passes an entry marked as off, together with the new value true.
        QObject::connect(toggle, &QAbstractButton::toggled, this, [this, item](bool on) {
          // The entry as it stood before this flip.
          model_->setSystemItem(SystemItems::Entry{item.id, item.title, item.dangerous, !on}, on);
        });
        line->addWidget(toggle);
        column.addLayout(line);
        systemToggles_[index] = toggle;
      }
    }
  }

  // Declared before diagnose_, whose callbacks use it: members are built in this order and
  // destroyed in reverse, so the model is there for as long as diagnose_ is.
  std::shared_ptr<settings::AppsPaneModel> model_;
  settings::DiagnoseModel diagnose_;
  std::uint64_t watch_ = 0;
  std::uint64_t diagnoseWatch_ = 0;
  NoticeRegion* failure_ = nullptr;
  QPushButton* rescan_ = nullptr;
  QLabel* rescanResult_ = nullptr;
  QPushButton* check_ = nullptr;
  NoticeRegion* diagnoseFailure_ = nullptr;
  LiveRegion<std::optional<DiagnosisShown>>* diagnosis_ = nullptr;
  LiveRegion<std::vector<RootRowShape>>* roots_ = nullptr;
  // One entry per folder row, in list order. The widgets belong to the rows, so the pointers are
  // valid only until the next build.
  std::vector<RootControls> rootControls_;
  LiveRegion<std::vector<HiddenRow>>* hidden_ = nullptr;
  LiveRegion<std::vector<SystemItemRow>>* systemItems_ = nullptr;
  // Indexed like the engine's list, not like the grouped display; refilled by each build.
  std::vector<QAbstractButton*> systemToggles_;
};

}  // namespace

QWidget* makeAppsPane(const PaneContext& context) { return new AppsPane(context); }

}  // namespace quorvel_app::settings_views
