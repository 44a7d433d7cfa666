#pragma once
// The fields of one command draft, shared by the quick editor (a compact grid, one-line arguments) and the
// manager's editor pane (captioned rows, the argument list, extra aliases, working folder, category, switch).
// The widgets are built once; refresh() shows the rows of the draft's kind and copies values that differ, so
// typing keeps its cursor. Every edit is written straight into the draft.

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "quorvel_app/manager/command_draft.hpp"
#include "quorvel_app/manager/draft_picking.hpp"

class QGridLayout;
class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace quorvel_app::kit {
class CheckBox;
class ChoiceRows;
class PopUpButton;
class TextArea;
class TextField;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views {

class ArgsEditor;

class DraftFields : public QWidget {
 public:
  enum class Mode { quick, full };

  DraftFields(Mode mode, manager::DraftPicking& picking, QWidget* parent = nullptr);
  void refresh();
  // Hands the keyboard to the alias, the field a new command is begun with.
  void focusAlias();
  // The same as the keyboard's Tab gives it: the alias's text selected, so that typing replaces it.
  void giveAliasKeyboard();

 private:
  struct Row {
    QLabel* caption = nullptr;  // none for the switch
    QWidget* control = nullptr;
    QWidget* block = nullptr;  // full mode: caption and control together
    void setVisible(bool visible) const;
  };

  QString id(const char* quick, const char* full) const;
  Row addRow(const char* caption, QWidget* control);
  kit::TextField* lineEdit(const char* prompt, const QString& identifier, const char* accessibleLabel);
  void edit(const std::function<void(manager::CommandDraft&)>& change);
  const std::optional<manager::CommandDraft>& draft() const { return picking_.draft(); }
  QWidget* buildTypeControl();
  QWidget* buildTargetRow();
  QWidget* buildOpenWithRow();
  QWidget* buildArgsRow();

  Mode mode_;
  manager::DraftPicking& picking_;
  const manager::AppLookup& apps_;
  QGridLayout* grid_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  int rows_ = 0;

  kit::ChoiceRows* typeChoice_ = nullptr;
  kit::PopUpButton* typeCombo_ = nullptr;
  kit::TextField* alias_ = nullptr;
  kit::TextField* extraAliases_ = nullptr;
  kit::TextField* title_ = nullptr;
  kit::TextArea* script_ = nullptr;
  kit::ChoiceRows* terminal_ = nullptr;
  kit::TextField* target_ = nullptr;
  QAbstractButton* pickTarget_ = nullptr;
  QLabel* openWithName_ = nullptr;
  QWidget* openWithRow_ = nullptr;
  kit::TextField* argsLine_ = nullptr;
  ArgsEditor* argsList_ = nullptr;
  QLabel* argsRefused_ = nullptr;
  kit::TextField* workingDir_ = nullptr;
  kit::TextField* category_ = nullptr;
  kit::CheckBox* enabled_ = nullptr;

  Row typeRow_, aliasRow_, extraRow_, titleRow_, scriptRow_, terminalRow_, targetRow_, openWithRowEntry_, argsRow_,
      workingDirRow_, categoryRow_, enabledRow_;
};

}  // namespace quorvel_app::manager_views
