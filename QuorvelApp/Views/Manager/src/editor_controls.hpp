#pragma once
// The two controls both editors embed: the multi-line script field and the terminal chooser.

#include <QString>

class QPlainTextEdit;

namespace quorvel_app::manager_views {

namespace ui {
class ChoiceBar;
}

// A scrolling multi-line field, 72 to 120 points high, outlined with the border colour; text taken verbatim.
QPlainTextEdit* makeScriptEditor(const QString& identifier);
// The terminal chooser: a choice bar keyed "terminal", "iterm", "other".
ui::ChoiceBar* makeTerminalPicker(const QString& identifier);

}  // namespace quorvel_app::manager_views
