/*
 * Builds the input rows for one command draft and carries values both ways between them and the
 * draft. The constructor creates the widgets for its mode and wires their signals; user input then
 * travels through edit() or a pick call to picking_, which holds the draft. refresh() makes the
 * return trip, from draft to widgets, and does not run by itself after an edit. No value is kept
 * here, so the draft stays the single source. Widgets belonging to the other mode stay null, which
 * is why refresh() tests them or the mode before use.
 */
#include "draft_fields.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "args_editor.hpp"
#include "editor_controls.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {

using manager::CommandDraft;
using manager::CommandKind;

// Eight types at four to a line make two full lines.
constexpr int typeChoicesPerRow = 4;

// setText() moves the cursor to the end and drops the selection and undo history. Skipping equal
// text lets a refresh that follows a keystroke leave the field being typed in alone.
void setIfDiffers(QLineEdit* field, const QString& text) {
  if (field->text() != text) field->setText(text);
}

}  // namespace

// In full mode, hiding the block takes caption and control with it, so no empty gap is left in the
// column. In the grid the two share no container and are switched one by one; a row without a
// caption, such as the switch, has just its control to switch.
void DraftFields::Row::setVisible(bool visible) const {
  if (block) {
    block->setVisible(visible);
    return;
  }
  if (caption) caption->setVisible(visible);
  control->setVisible(visible);
}

// Rows appear on screen in the order of the addRow() calls below. Both picking_ and the app lookup
// taken from it are held by reference, so the picking object must outlive this widget.
DraftFields::DraftFields(Mode mode, manager::DraftPicking& picking, QWidget* parent)
    : QWidget(parent), mode_(mode), picking_(picking), apps_(picking.appLookup()) {
  if (mode_ == Mode::quick) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kit::space("s3"));
    grid_->setVerticalSpacing(kit::space("s3"));
    // The control column takes all spare width, while the captions keep their natural width.
    grid_->setColumnStretch(1, 1);
  } else {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kit::space("s3"));
  }

  typeRow_ = addRow(texts::labelType, buildTypeControl());
  alias_ = lineEdit(texts::promptAlias, id(ids::quickAlias, ids::editorAlias), texts::labelAlias);
  // textEdited fires for the user's typing but not for setText(), so refresh() can fill this
  // field, and the other line fields wired the same way, without writing back into the draft.
  connect(alias_, &QLineEdit::textEdited, this,
          [this](const QString& t) { edit([&](CommandDraft& d) { d.alias = t.toStdString(); }); });
  aliasRow_ = addRow(texts::labelAlias, alias_);
  if (mode_ == Mode::full) {
    extraAliases_ = lineEdit(texts::promptExtraAliases, ids::editorExtraAliases, texts::labelExtraAliases);
    connect(extraAliases_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](CommandDraft& d) { d.extraAliasesText = t.toStdString(); }); });
    extraRow_ = addRow(texts::labelExtraAliases, extraAliases_);
  }
  title_ = lineEdit(texts::promptTitle, id(ids::quickTitle, ids::editorTitle), texts::labelTitle);
  connect(title_, &QLineEdit::textEdited, this,
          [this](const QString& t) { edit([&](CommandDraft& d) { d.title = t.toStdString(); }); });
  titleRow_ = addRow(texts::labelTitle, title_);

  script_ = makeScriptEditor(id(ids::quickScript, ids::editorScript));
  // Unlike textEdited, textChanged also fires when refresh() loads the text. The comparison ends
  // that loop: after loading "ls" the signal arrives with "ls", the draft already holds "ls", and
  // no edit is made. The draft is tested first because there may be none.
  connect(script_, &kit::TextArea::textChanged, this, [this] {
    auto text = script_->toPlainText().toStdString();
    if (draft() && draft()->script() != text) edit([&](CommandDraft& d) { d.setScript(text); });
  });
  scriptRow_ = addRow(texts::labelScript, script_);
  terminal_ = makeTerminalPicker(id(ids::quickTerminal, ids::editorTerminal));
  // The key is the raw value refresh() gave the option. A key that does not parse back to a choice
  // is ignored, and a valid one goes to picking_ directly instead of through edit().
  terminal_->onChoose = [this](const QString& key) {
    if (auto choice = manager::terminalChoiceFromRaw(key.toStdString())) picking_.chooseTerminal(*choice);
  };
  terminalRow_ = addRow(texts::labelTerminal, terminal_);
  targetRow_ = addRow(texts::labelTarget, buildTargetRow());
  openWithRowEntry_ = addRow(texts::labelOpenWith, buildOpenWithRow());

  argsRow_ = addRow(texts::labelArgs, buildArgsRow());
  if (mode_ == Mode::full) {
    workingDir_ = lineEdit(texts::promptWorkingDir, ids::editorWorkingDir, texts::labelWorkingDir);
    connect(workingDir_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](CommandDraft& d) { d.workingDir = t.toStdString(); }); });
    workingDirRow_ = addRow(texts::labelWorkingDir, workingDir_);
    category_ = lineEdit(texts::promptCategory, ids::editorCategory, texts::labelCategory);
    connect(category_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](CommandDraft& d) { d.category = t.toStdString(); }); });
    categoryRow_ = addRow(texts::labelCategory, category_);
    enabled_ = new kit::CheckBox(kit::qs(texts::enabledSwitch), this);
    kit::identify(enabled_, ids::editorEnabled);
    // clicked is sent for the user's action and not for setChecked(), so refresh() can set the box
    // without causing an edit. With toggled it would write back.
    connect(enabled_, &QAbstractButton::clicked, this,
            [this](bool on) { edit([&](CommandDraft& d) { d.enabled = on; }); });
    column_->addWidget(enabled_);
    // The check box carries its own text and goes straight into the column, so neither caption nor
    // block exists for it.
    enabledRow_ = Row{nullptr, enabled_, nullptr};
  }
  // Must stay last: refresh() uses the rows and most widgets without null checks, so they have to
  // exist by now.
  refresh();
}

QString DraftFields::id(const char* quick, const char* full) const {
  return kit::qs(mode_ == Mode::quick ? quick : full);
}

// Quick mode places caption and control in the next grid line and counts it in rows_. Full mode
// stacks them in a block of their own; the layouts reparent what they are given, so the control
// becomes a child of the block and is hidden with it. That also gives a parent to controls created
// without one.
DraftFields::Row DraftFields::addRow(const char* caption, QWidget* control) {
  if (mode_ == Mode::quick) {
    auto* label = kit::label(kit::qs(caption), "body", kit::FontWeight::regular, kit::ColorName::text2);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As tall as a one-line field, so that the caption stands level with its text (and at the top of a taller row).
    label->setMinimumHeight(kit::size("controlH") + kit::space("s2"));
    grid_->addWidget(label, rows_, 0, Qt::AlignRight | Qt::AlignTop);
    grid_->addWidget(control, rows_, 1);
    ++rows_;
    return Row{label, control, nullptr};
  }
  auto* block = new QWidget(this);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kit::space("s1"));
  auto* label = kit::label(kit::qs(caption), "caption", kit::FontWeight::medium, kit::ColorName::text2);
  layout->addWidget(label);
  layout->addWidget(control);
  column_->addWidget(block);
  return Row{label, control, block};
}

// The field comes back unconnected; each caller wires textEdited to the draft member it stands
// for.
kit::TextField* DraftFields::lineEdit(const char* prompt, const QString& identifier, const char* accessibleLabel) {
  auto* field = new kit::TextField(kit::qs(prompt), this);
  field->setAccessibleName(kit::qs(accessibleLabel));
  field->setAccessibleDescription(kit::qs(accessibleLabel));
  kit::identify(field, identifier);
  return field;
}

// The change is handed over as a function because draft() gives read access only; picking_ is the
// one that applies it.
void DraftFields::edit(const std::function<void(CommandDraft&)>& change) { picking_.editDraft(change); }

// Sets exactly one of typeChoice_ and typeCombo_. The quick chooser reports a raw key that must be
// parsed, the full one an index into allCommandKinds.
QWidget* DraftFields::buildTypeControl() {
  if (mode_ == Mode::quick) {
    // Eight types do not fit the quick editor's width on one line.
    typeChoice_ = new kit::ChoiceRows(kit::qs(ids::quickType), typeChoicesPerRow, this);
    std::vector<std::pair<QString, QString>> options;
    for (auto kind : manager::allCommandKinds) options.emplace_back(kit::qs(rawValue(kind)), kit::qs(label(kind)));
    typeChoice_->setOptions(options);
    typeChoice_->onChoose = [this](const QString& key) {
      if (auto kind = manager::commandKindFromRaw(key.toStdString())) edit([&](CommandDraft& d) { d.setKind(*kind); });
    };
    return typeChoice_;
  }
  typeCombo_ = new kit::PopUpButton(this);
  for (auto kind : manager::allCommandKinds) typeCombo_->addItem(kit::qs(label(kind)), kit::qs(rawValue(kind)));
  typeCombo_->setAccessibleName(kit::qs(texts::labelType));
  typeCombo_->setAccessibleDescription(kit::qs(texts::labelType));
  kit::identify(typeCombo_, ids::editorType);
  // The items were added in the order of allCommandKinds, so the index can be used on it directly.
  // activated is also sent when the current item is picked again; the comparison keeps that from
  // becoming an edit.
  connect(typeCombo_, &kit::PopUpButton::activated, this, [this](int index) {
    auto kind = manager::allCommandKinds[static_cast<std::size_t>(index)];
    if (draft() && draft()->kind() != kind) edit([&](CommandDraft& d) { d.setKind(kind); });
  });
  return typeCombo_;
}

QWidget* DraftFields::buildTargetRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  target_ = lineEdit(texts::promptPath, id(ids::quickTarget, ids::editorTarget), texts::labelTarget);
  // One field serves two draft members. The kind is read at the moment of the edit, not when the
  // row is built, so the connection stays right after the type changes: the same typing sets the
  // shortcut name for a shortcut and the target for other kinds.
  connect(target_, &QLineEdit::textEdited, this, [this](const QString& t) {
    edit([&](CommandDraft& d) {
      if (d.kind() == CommandKind::shortcut)
        d.setShortcutName(t.toStdString());
      else
        d.target = t.toStdString();
    });
  });
  pickTarget_ = new kit::SecondaryButton(kit::qs(texts::choose), kit::size("controlH"));
  kit::identify(pickTarget_, id(ids::quickPickTarget, ids::editorPickTarget));
  connect(pickTarget_, &QAbstractButton::clicked, this, [this] { picking_.pickTarget(); });
  layout->addWidget(target_, 1);
  layout->addWidget(pickTarget_);
  return row;
}

// The arguments of a program, or, read-only, those an application command carries with the engine's reason.
QWidget* DraftFields::buildArgsRow() {
  auto* row = new QWidget(this);
  auto* layout = new QVBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kit::space("s1"));
  if (mode_ == Mode::quick) {
    argsLine_ = lineEdit(texts::promptArgsLine, ids::quickArgs, texts::labelArgs);
    connect(argsLine_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](CommandDraft& d) { d.setArgsText(t.toStdString()); }); });
    layout->addWidget(argsLine_);
  } else {
    // The list editor never sees picking_; it gets a callback that sends its changes through
    // edit() like those of the other fields.
    argsList_ = new ArgsEditor([this](const auto& change) { edit(change); }, this);
    layout->addWidget(argsList_);
  }
  // Built in both modes and shown by refresh() when the arguments are read-only.
  argsRefused_ = kit::paragraph(kit::qs(manager::texts::appArgsRefused), "caption", kit::FontWeight::regular,
                                kit::ColorName::warningFg);
  kit::identify(argsRefused_, id(ids::quickArgsRefused, ids::editorArgsRefused));
  argsRefused_->setAccessibleDescription(kit::qs(manager::texts::appArgsRefused));
  layout->addWidget(argsRefused_);
  return row;
}

// The application's name is a label, not a field, so it changes through the button alone. The row
// widget is kept as a member because refresh() attaches the binding value to it as its
// description.
QWidget* DraftFields::buildOpenWithRow() {
  openWithRow_ = new QWidget(this);
  kit::identify(openWithRow_, id(ids::quickOpenWithApp, ids::editorOpenWithApp));
  auto* layout = new QHBoxLayout(openWithRow_);
  layout->setContentsMargins(0, 0, 0, 0);
  openWithName_ = kit::label({}, "body", kit::FontWeight::regular, kit::ColorName::text);
  auto* pick = new kit::SecondaryButton(kit::qs(texts::choose), kit::size("controlH"));
  kit::identify(pick, id(ids::quickPickOpenWithApp, ids::editorPickOpenWithApp));
  connect(pick, &QAbstractButton::clicked, this, [this] { picking_.pickOpenWithApp(); });
  layout->addWidget(openWithName_);
  layout->addStretch();
  layout->addWidget(pick);
  return openWithRow_;
}

void DraftFields::focusAlias() { alias_->setFocus(Qt::OtherFocusReason); }

void DraftFields::giveAliasKeyboard() { kit::giveKeyboardFocus(alias_); }

void DraftFields::refresh() {
  const auto& current = draft();
  // Without a draft the whole widget is hidden and the fields keep their old contents; everything
  // below can rely on a draft being there.
  setVisible(current.has_value());
  if (!current) return;
  const CommandDraft& d = *current;
  const auto kind = d.kind();

  if (typeChoice_) typeChoice_->setSelection(kit::qs(rawValue(kind)));
  // Casting the kind to an index holds as long as allCommandKinds lists the kinds in the order of
  // their enum values, starting at 0. Reordering one without the other would select the wrong
  // item.
  if (typeCombo_) typeCombo_->setCurrentIndex(static_cast<int>(kind));
  setIfDiffers(alias_, kit::qs(d.alias));
  if (extraAliases_) setIfDiffers(extraAliases_, kit::qs(d.extraAliasesText));
  setIfDiffers(title_, kit::qs(d.title));

  const bool terminal = kind == CommandKind::terminal;
  const bool shortcut = kind == CommandKind::shortcut;
  scriptRow_.setVisible(terminal);
  terminalRow_.setVisible(terminal);
  if (terminal) {
    // The same guard as setIfDiffers(), written out because this is not a line edit: resetting
    // equal text would move the cursor while the user types.
    if (script_->toPlainText() != kit::qs(d.script())) script_->setPlainText(kit::qs(d.script()));
    auto bundleId = d.terminalBundleId();
    // The option list depends on the draft's bundle id as well as on the app lookup, so it is
    // computed anew each time. It is set before the selection so that the selected key is among
    // the options.
    std::vector<std::pair<QString, QString>> options;
    for (const auto& [choice, text] : manager::terminalOptions(bundleId, apps_))
      options.emplace_back(kit::qs(rawValue(choice)), kit::qs(text));
    terminal_->setOptions(options);
    terminal_->setSelection(kit::qs(rawValue(manager::terminalChoiceFor(bundleId))));
    terminal_->setAccessibleDescription(kit::qs(bundleId));
  }

  // Every kind but terminal uses this row; a shortcut only changes its caption, description and
  // text source.
  targetRow_.setVisible(!terminal);
  targetRow_.caption->setText(kit::qs(shortcut ? texts::labelShortcut : texts::labelTarget));
  target_->setAccessibleDescription(kit::qs(shortcut ? texts::labelShortcut : texts::labelTarget));
  // Later tests override earlier ones. The address and search prompts apply in quick mode only: a
  // url draft shows promptUrl there and promptPath in full mode.
  const char* prompt = texts::promptPath;
  if (shortcut) prompt = texts::promptShortcut;
  if (mode_ == Mode::quick && kind == CommandKind::url) prompt = texts::promptUrl;
  if (mode_ == Mode::quick && kind == CommandKind::webSearch) prompt = texts::promptWebSearch;
  target_->setPlaceholderText(kit::qs(prompt));
  setIfDiffers(target_, kit::qs(shortcut ? d.shortcutName() : d.target));
  // These three kinds take typed text, so they have nothing to pick.
  pickTarget_->setVisible(!shortcut && kind != CommandKind::url && kind != CommandKind::webSearch);

  // An openWith draft shows this row in addition to the target row.
  openWithRowEntry_.setVisible(kind == CommandKind::openWith);
  auto appName = d.openWithAppName(apps_);
  openWithName_->setText(appName.empty() ? kit::qs(texts::noAppChosen) : kit::qs(appName));
  // The label is reused across drafts, so the colour is set in both cases; otherwise the dimmer
  // one for "none chosen" would stick.
  kit::setTextColor(openWithName_, appName.empty() ? kit::ColorName::text3 : kit::ColorName::text);
  openWithRow_->setAccessibleDescription(kit::qs(d.bindingValue));

  // Three outcomes: none hides the row, readOnly shows it locked together with the reason, and
  // anything else shows it editable without the reason.
  const auto argsAccess = d.argsAccess();
  const bool argsReadOnly = argsAccess == manager::ArgsAccess::readOnly;
  argsRow_.setVisible(argsAccess != manager::ArgsAccess::none);
  argsRefused_->setVisible(argsReadOnly);
  if (argsLine_) {
    argsLine_->setReadOnly(argsReadOnly);
    // Read-only blocks typing, not setText(), so a locked line still follows the draft.
    setIfDiffers(argsLine_, kit::qs(d.argsText()));
  }
  if (argsList_) argsList_->show(d.args, argsReadOnly);
  // These widgets exist in full mode only. The working folder depends on the kind; category and
  // switch are shown for every kind.
  if (mode_ == Mode::full) {
    workingDirRow_.setVisible(kind == CommandKind::program);
    setIfDiffers(workingDir_, kit::qs(d.workingDir));
    setIfDiffers(category_, kit::qs(d.category));
    enabled_->setChecked(d.enabled);
  }
}

}  // namespace quorvel_app::manager_views
