/*
 * Builds the one-line fields on QLineEdit and the row that holds a setting's control. TextField
 * sets font, margins, hover tracking and colours, and paints the shared box; the toolbar and
 * secure fields change only its height or echo mode.
 */
#include "quorvel_app/kit/token_text_field.hpp"

#include <algorithm>

#include <QHBoxLayout>

#include "control_state.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "text_box.hpp"

namespace quorvel_app::kit {

TextField::TextField(const QString& prompt, QWidget* parent) : QLineEdit(parent) {
  const auto& theme = Theme::shared();
  setFrame(false);
  setPlaceholderText(prompt);
  if (!prompt.isEmpty()) setAccessibleName(prompt);
  setFont(theme.font("body"));
  setAttribute(Qt::WA_MacShowFocusRect, false);
  const int s2 = static_cast<int>(theme.space("s2"));
  setTextMargins(s2, 0, s2, 0);
  setMinimumHeight(static_cast<int>(theme.size("controlH") + theme.space("s2")));
  detail::trackHover(this);
  detail::followTextColours(this);
}

void TextField::paintEvent(QPaintEvent* event) {
  // The box has to come first, since QLineEdit then paints the text and cursor over it.
  detail::paintTextBox(*this);
  QLineEdit::paintEvent(event);
}

ToolbarField::ToolbarField(const QString& prompt, QWidget* parent) : TextField(prompt, parent) {
  // Replaces the taller minimum height set by TextField's constructor, which has already run.
  setFixedHeight(static_cast<int>(Theme::shared().size("controlH")));
}

SecureField::SecureField(const QString& prompt, bool plain, QWidget* parent) : TextField(prompt, parent) {
  setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
}

SettingsListRow::SettingsListRow(QWidget* content, QWidget* parent) : QWidget(parent) {
  const auto& theme = Theme::shared();
  const int s1 = static_cast<int>(theme.space("s1"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, s1, 0, s1);
  // Only a vertical alignment: one along the row would give the content its natural width instead of the row's.
  layout->addWidget(content, 1, Qt::AlignVCenter);
  // Only ever raises the minimum: content that asks for more keeps its own height.
  content->setMinimumHeight(std::max(content->minimumHeight(), static_cast<int>(theme.size("controlH") + s1)));
  // The content may widen with the row, while its vertical policy stays as it was.
  content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
}

}  // namespace quorvel_app::kit
