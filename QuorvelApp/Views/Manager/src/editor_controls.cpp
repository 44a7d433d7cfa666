#include "editor_controls.hpp"

#include <QPlainTextEdit>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {
constexpr int scriptMinHeight = 72;
constexpr int scriptMaxHeight = 120;
}  // namespace

QPlainTextEdit* makeScriptEditor(const QString& identifier) {
  auto* editor = new QPlainTextEdit();
  editor->setFont(kit::font("body"));
  editor->setMinimumHeight(scriptMinHeight);
  editor->setMaximumHeight(scriptMaxHeight);
  editor->setFrameShape(QFrame::NoFrame);
  editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: %2px; }")
                            .arg(kit::color(kit::ColorName::border).name(QColor::HexArgb))
                            .arg(kit::radius("sm")));
  editor->setAccessibleDescription(QString::fromUtf8(texts::labelScript));
  kit::identify(editor, identifier);
  return editor;
}

kit::ChoiceRows* makeTerminalPicker(const QString& identifier) { return new kit::ChoiceRows(identifier); }

}  // namespace quorvel_app::manager_views
