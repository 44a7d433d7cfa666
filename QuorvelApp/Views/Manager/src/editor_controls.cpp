/*
 * Creates the script field and the terminal chooser without a parent, so the caller owns each
 * until a layout or parent takes it.
 */
#include "editor_controls.hpp"

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {
constexpr int scriptMinHeight = 72;
constexpr int scriptMaxHeight = 120;
}  // namespace

kit::TextArea* makeScriptEditor(const QString& identifier) {
  auto* editor = new kit::TextArea();
  editor->setMinimumHeight(scriptMinHeight);
  editor->setMaximumHeight(scriptMaxHeight);
  editor->setAccessibleName(QString::fromUtf8(texts::labelScript));
  editor->setAccessibleDescription(QString::fromUtf8(texts::labelScript));
  kit::identify(editor, identifier);
  return editor;
}

// Comes without options or selection; the caller supplies both, options first.
kit::ChoiceRows* makeTerminalPicker(const QString& identifier) { return new kit::ChoiceRows(identifier); }

}  // namespace quorvel_app::manager_views
