/*
 * Shows a command's arguments as rows of widgets and turns user input into edits of the draft.
 * Data comes in through show(); a keystroke or click goes out as a function passed to edit_, which
 * applies it to a CommandDraft. The editor does not add or remove rows itself on a click: they
 * change when show() next receives a list of another length.
 */
#include "args_editor.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

ArgsEditor::ArgsEditor(Edit edit, QWidget* parent) : QWidget(parent), edit_(std::move(edit)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kit::space("s1"));
  rowsLayout_ = new QVBoxLayout();
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(kit::space("s1"));
  layout->addLayout(rowsLayout_);
  auto* add = add_ = new kit::SecondaryButton(QString::fromUtf8(texts::addArg), kit::size("controlH"));
  kit::identify(add, ids::editorArgs);
  connect(add, &QAbstractButton::clicked, this,
          [this] { edit_([](manager::CommandDraft& draft) { draft.appendArg(); }); });
  auto* addRow = new QHBoxLayout();
  addRow->addWidget(add);
  addRow->addStretch();
  layout->addLayout(addRow);
}

void ArgsEditor::show(const std::vector<std::string>& args, bool readOnly) {
  // Only the count matters, since rows are bound to positions: going from {a, b} to {a, c} keeps
  // both rows and changes one text.
  if (args.size() != fields_.size()) {
    // A row may be the sender of the edit being shown (its remove button): let it go on a later turn.
    for (auto* row : rows_) {
      // Deletion comes later, so the old row has to leave the layout and the screen now, or it
      // would show beside the new ones.
      rowsLayout_->removeWidget(row);
      row->hide();
      row->deleteLater();
    }
    // The three vectors run in parallel, one entry per row, and have to be cleared and filled
    // together.
    rows_.clear();
    fields_.clear();
    removes_.clear();
    for (std::size_t index = 0; index < args.size(); ++index) {
      auto* row = new QWidget(this);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      auto* field = new kit::TextField(QString::fromUtf8(texts::promptArg), row);
      field->setAccessibleDescription(QString::fromUtf8(texts::promptArg));
      kit::identify(field, QString::fromUtf8(ids::editorArgs) + "." + QString::number(index));
      // textEdited fires for user input but not for setText, so the refresh below does not come
      // back as an edit. The captured index stays valid because a changed count rebuilds the rows.
      connect(field, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        edit_([&](manager::CommandDraft& draft) { draft.setArg(text.toStdString(), index); });
      });
      auto* remove = new kit::SymbolButton(kit::Symbol::minusCircle, QString::fromUtf8(texts::removeArg), row);
      remove->setAccessibleDescription(QString::fromUtf8(texts::removeArg));
      kit::identify(remove, QString::fromUtf8(ids::editorArgs) + "." + QString::number(index) + ".remove");
      connect(remove, &QAbstractButton::clicked, this,
              [this, index] { edit_([index](manager::CommandDraft& draft) { draft.removeArg(index); }); });
      line->addWidget(field, 1);
      line->addWidget(remove);
      rowsLayout_->addWidget(row);
      row->show();
      rows_.push_back(row);
      fields_.push_back(field);
      removes_.push_back(remove);
    }
  }
  // Outside the rebuild, because readOnly can change while the count stays the same.
  add_->setVisible(!readOnly);
  for (std::size_t index = 0; index < args.size(); ++index) {
    auto text = QString::fromStdString(args[index]);
    // setText moves the cursor to the end, so an equal text is left alone and typing mid-word
    // keeps its place.
    if (fields_[index]->text() != text) fields_[index]->setText(text);
    fields_[index]->setReadOnly(readOnly);
    removes_[index]->setVisible(!readOnly);
  }
}

}  // namespace quorvel_app::manager_views
