#include "editor_controls.hpp"

#include <QPlainTextEdit>

#include "kit_bridge.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {
constexpr int scriptMinHeight = 72;
constexpr int scriptMaxHeight = 120;
}  // namespace

QPlainTextEdit* makeScriptEditor(const QString& identifier) {
  auto* editor = new QPlainTextEdit();
  editor->setFont(ui::font("body"));
  editor->setMinimumHeight(scriptMinHeight);
  editor->setMaximumHeight(scriptMaxHeight);
  editor->setFrameShape(QFrame::NoFrame);
  editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: %2px; }")
                            .arg(ui::color("border").name(QColor::HexArgb))
                            .arg(ui::radius("sm")));
  editor->setAccessibleDescription(QString::fromUtf8(texts::labelScript));
  ui::identify(editor, identifier);
  return editor;
}

ui::ChoiceBar* makeTerminalPicker(const QString& identifier) { return new ui::ChoiceBar(identifier); }

}  // namespace quorvel_app::manager_views
