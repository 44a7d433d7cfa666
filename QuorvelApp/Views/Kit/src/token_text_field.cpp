#include "quorvel_app/kit/token_text_field.hpp"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kFocusedOutline = 2;
constexpr double kOutline = 1;

}  // namespace

TokenTextField::TokenTextField(const QString& prompt, QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)) {
  const auto& theme = Theme::shared();
  edit_->setFrame(false);
  edit_->setPlaceholderText(prompt);
  edit_->setFont(theme.font("body"));
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->installEventFilter(this);

  const int s2 = static_cast<int>(theme.space("s2"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(s2, 0, s2, 0);
  layout->addWidget(edit_);
  setMinimumHeight(static_cast<int>(theme.size("controlH") + theme.space("s2")));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusProxy(edit_);

  detail::followTheme(this, [this] {
    const auto& current = Theme::shared();
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, current.color(ColorName::text));
    palette.setColor(QPalette::PlaceholderText, current.color(ColorName::text3));
    edit_->setPalette(palette);
  });

  connect(edit_, &QLineEdit::textEdited, this, &TokenTextField::textEdited);
  connect(edit_, &QLineEdit::returnPressed, this, &TokenTextField::submitted);
}

QString TokenTextField::text() const { return edit_->text(); }

void TokenTextField::setText(const QString& text) { edit_->setText(text); }

bool TokenTextField::isFieldFocused() const { return edit_->hasFocus(); }

void TokenTextField::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = theme.radius("sm");
  detail::fillRounded(painter, rect(), radius, theme.color(ColorName::surface2));
  if (isFieldFocused()) {
    detail::strokeRounded(painter, rect(), radius, theme.color(ColorName::focusRing), kFocusedOutline);
  } else {
    detail::strokeRounded(painter, rect(), radius, theme.color(ColorName::border), kOutline);
  }
}

void TokenTextField::mousePressEvent(QMouseEvent* event) {
  // A click in the padding focuses the field like a click on the text.
  edit_->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

bool TokenTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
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
