/*
 * Builds a bar with a title, a message and an optional action button, coloured by tone. The
 * constructor lays out the parts and registers a callback that recolours both labels with the
 * theme, while paintEvent looks up the background on each paint. Title and message are also the
 * accessible name and description, and setMessage updates the visible and the accessible text
 * together.
 */
#include "quorvel_app/kit/info_bar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Plain text makes markup such as "<b>" appear literally.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

}  // namespace

InfoBar::InfoBar(Tone tone, const QString& title, const QString& message, const QString& actionTitle,
                 std::function<void()> action, QWidget* parent)
    : QWidget(parent), tone_(tone) {
  const auto& theme = Theme::shared();
  const int s1 = static_cast<int>(theme.space("s1"));
  const int s3 = static_cast<int>(theme.space("s3"));

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(s1);
  title_ = plainLabel(title, theme.font("body", FontWeight::semibold), this);
  column->addWidget(title_);
  message_ = plainLabel(message, theme.font("caption"), this);
  // A hidden label takes no room in the layout, so an empty message leaves no gap under the title.
  message_->setVisible(!message.isEmpty());
  column->addWidget(message_);
  setAccessibleName(title);
  setAccessibleDescription(message);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(s3, s3, s3, s3);
  row->setSpacing(s3);
  row->addLayout(column, 1);
  // A button needs both a caption and a callable action.
  if (!actionTitle.isEmpty() && action) {
    button_ = new SecondaryButton(actionTitle, theme.size("controlH"), this);
    // The lambda owns the action, and `this` as context ends the connection with the bar.
    connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    row->addWidget(button_, 0, Qt::AlignVCenter);
  }
  // The callback uses both labels, so they must be created before it is registered.
  detail::followTheme(this, [this] {
    detail::setTextColor(title_, foreground(tone_));
    detail::setTextColor(message_, foreground(tone_));
  });
}

void InfoBar::setMessage(const QString& message) {
  message_->setText(message);
  message_->setVisible(!message.isEmpty());
  setAccessibleDescription(message);
}

void InfoBar::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  detail::fillRounded(painter, rect(), theme.radius("md"), theme.color(background(tone_)));
}

}  // namespace quorvel_app::kit
