#pragma once
// The two controls both editors embed: the multi-line script field and the terminal chooser.

#include <QString>

class QPlainTextEdit;

namespace quorvel_app::kit {
class ChoiceRows;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views {


// A scrolling multi-line field, 72 to 120 points high, outlined with the border colour; text taken verbatim.
QPlainTextEdit* makeScriptEditor(const QString& identifier);
// The terminal chooser: a choice bar keyed "terminal", "iterm", "other".
kit::ChoiceRows* makeTerminalPicker(const QString& identifier);

}  // namespace quorvel_app::manager_views
