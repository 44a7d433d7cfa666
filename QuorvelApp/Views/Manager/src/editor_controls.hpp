#pragma once
// The two controls both editors embed: the multi-line script field and the terminal chooser.

#include <QString>

namespace quorvel_app::kit {
class ChoiceRows;
class TextArea;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views {

// The kit's multi-line field, 72 to 120 points high; text taken verbatim.
kit::TextArea* makeScriptEditor(const QString& identifier);
// The terminal chooser: a choice bar keyed "terminal", "iterm", "other".
kit::ChoiceRows* makeTerminalPicker(const QString& identifier);

}  // namespace quorvel_app::manager_views
