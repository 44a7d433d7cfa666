#include "quorvel_app/kit/token_text_field.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kFocusedOutline = 2;
constexpr double kOutline = 1;

}  // namespace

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
  detail::followTheme(this, [this] {
    const auto& current = Theme::shared();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, current.color(ColorName::text));
    palette.setColor(QPalette::Disabled, QPalette::Text, current.color(ColorName::text3));
    palette.setColor(QPalette::PlaceholderText, current.color(ColorName::text3));
    palette.setColor(QPalette::Highlight, current.color(ColorName::accentSolid));
    palette.setColor(QPalette::HighlightedText, current.color(ColorName::textOnAccent));
    setPalette(palette);
  });
}

void TextField::paintEvent(QPaintEvent* event) {
  {
    const auto& theme = Theme::shared();
    const detail::ControlState state = detail::stateOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = theme.radius("sm");
    detail::fillRounded(painter, rect(), radius, theme.color(state.enabled ? ColorName::surface2 : ColorName::surface3));
    if (hasFocus()) {  // a field shows its focus however it got it: it is where typing goes
      detail::strokeRounded(painter, rect(), radius, theme.color(ColorName::focusRing), kFocusedOutline);
    } else {
      detail::strokeRounded(painter, rect(), radius, theme.color(state.hovered ? ColorName::accent : ColorName::border),
                            kOutline);
    }
  }
  QLineEdit::paintEvent(event);
}

SecureField::SecureField(const QString& prompt, bool plain, QWidget* parent) : TextField(prompt, parent) {
  setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
}

SettingsListRow::SettingsListRow(QWidget* content, QWidget* parent) : QWidget(parent) {
  const auto& theme = Theme::shared();
  const int s1 = static_cast<int>(theme.space("s1"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, s1, 0, s1);
  layout->addWidget(content, 1, Qt::AlignLeft | Qt::AlignVCenter);
  content->setMinimumHeight(std::max(content->minimumHeight(), static_cast<int>(theme.size("controlH") + s1)));
  content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
}

}  // namespace quorvel_app::kit
