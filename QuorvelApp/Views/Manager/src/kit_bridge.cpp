/*
 * Translates token names into whole pixels, colours and fonts from the shared theme, and wraps two
 * kit controls whose contents may change. The label and button makers draw on the same look-ups.
 * The wrappers keep texts, options and selection themselves, so the inner kit widget can be
 * discarded and built again without losing state. A press in the choice bar is reported through
 * onChoose, and the selection moves only when the owner calls setSelection().
 */
#include "kit_bridge.hpp"

#include <cmath>

#include <QVBoxLayout>

#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/choice_bar.hpp"
#include "quorvel_app/kit/info_bar.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::manager_views::ui {

namespace {

using quorvel_app::kit::Theme;

// Rounds to the nearest pixel, halves away from zero: 7.5 becomes 8, where a plain cast would give
// 7.
int rounded(double value) { return static_cast<int>(std::lround(value)); }

// Tested from the heaviest down, so a weight between two steps takes the lower one: ExtraBold
// becomes bold, and Light ends as regular.
quorvel_design::FontWeight weightOf(QFont::Weight weight) {
  if (weight >= QFont::Bold) return quorvel_design::FontWeight::bold;
  if (weight >= QFont::DemiBold) return quorvel_design::FontWeight::semibold;
  if (weight >= QFont::Medium) return quorvel_design::FontWeight::medium;
  return quorvel_design::FontWeight::regular;
}

}  // namespace

int space(const char* name) { return rounded(Theme::shared().space(name)); }
int radius(const char* name) { return rounded(Theme::shared().radius(name)); }
int size(const char* name) { return rounded(Theme::shared().size(name)); }

QColor color(const char* name) {
  auto token = quorvel_design::colorNameFromRaw(name);
  return token ? Theme::shared().color(*token) : QColor(Qt::black);
}

QColor toneForeground(std::optional<Tone> tone) {
  return Theme::shared().color(tone ? kit::foreground(*tone) : quorvel_design::ColorName::text3);
}

QFont font(const char* role, QFont::Weight weight) { return Theme::shared().font(role, weightOf(weight)); }

// Labels, text fields and buttons read their text colour from different palette roles, so all
// three are set. The colour is looked up once; a later theme change shows only after another call.
void setTextColor(QWidget* widget, const char* colorName) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color(colorName));
  palette.setColor(QPalette::Text, color(colorName));
  palette.setColor(QPalette::ButtonText, color(colorName));
  widget->setPalette(palette);
}

QLabel* label(const QString& text, const char* colorName, const char* role, QFont::Weight weight) {
  auto* label = new QLabel(text);
  // Keeps QLabel from detecting markup, so a text such as "<b>" appears literally.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font(role, weight));
  setTextColor(label, colorName);
  return label;
}

void identify(QWidget* widget, const char* identifier) { identify(widget, QString::fromUtf8(identifier)); }
// Overwrites the accessible name, so a spoken name has to be set after this call.
void identify(QWidget* widget, const QString& identifier) {
  widget->setObjectName(identifier);
  widget->setAccessibleName(identifier);
}

QAbstractButton* primaryButton(const QString& title) { return new kit::PrimaryButton(title); }
QAbstractButton* secondaryButton(const QString& title, int height) { return new kit::SecondaryButton(title, height); }
QAbstractButton* dangerButton(const QString& title) { return new kit::DangerButton(title); }

QPushButton* plainButton(const QString& title, const char* colorName) {
  auto* button = new QPushButton(title);
  button->setFlat(true);
  button->setFont(font("body"));
  button->setCursor(Qt::PointingHandCursor);
  setTextColor(button, colorName);
  return button;
}

InfoBar::InfoBar(Tone tone, const QString& title, const QString& message, const QString& actionTitle,
                 std::function<void()> action, QWidget* parent)
    : QWidget(parent), tone_(tone), title_(title), message_(message), actionTitle_(actionTitle),
      action_(std::move(action)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Needs the layout created above, since rebuild() adds the bar to it.
  rebuild();
}

void InfoBar::setMessage(const QString& message) {
  if (message == message_) return;
  message_ = message;
  rebuild();
}

// The old bar is hidden at once, so two are never seen together, but deleted later, because the
// call may come from that bar's own action. action_ is copied into each new bar and stays
// available for the next.
void InfoBar::rebuild() {
  if (bar_) {
    layout()->removeWidget(bar_);
    bar_->hide();
    bar_->deleteLater();
  }
  bar_ = new kit::InfoBar(tone_, title_, message_, actionTitle_, action_, this);
  layout()->addWidget(bar_);
  bar_->show();
}

ChoiceBar::ChoiceBar(const QString& identifier, int perRow, QWidget* parent)
    : QWidget(parent), identifier_(identifier), perRow_(perRow) {
  identify(this, identifier);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(space("s1"));
}

void ChoiceBar::setOptions(const std::vector<std::pair<QString, QString>>& options) {
  if (options == options_) return;
  options_ = options;
  for (auto* row : rows_) {
    layout()->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  // Zero per row means one line for all options. The step is at least 1 even for an empty list.
  // With 8 options and 3 per row, lines start at 0, 3 and 6 and hold 3, 3 and 2.
  const std::size_t perRow = perRow_ > 0 ? static_cast<std::size_t>(perRow_) : std::max<std::size_t>(options.size(), 1);
  for (std::size_t first = 0; first < options.size(); first += perRow) {
    std::vector<kit::Choice> choices;
    for (std::size_t i = first; i < std::min(options.size(), first + perRow); ++i)
      choices.push_back({options[i].first, options[i].second});
    // Passing the current selection lets it survive a change of options.
    auto* row = new kit::ChoiceBar(identifier_, std::move(choices), selection_, this);
    // The segments carry the identifier; the rows themselves must not repeat the bar's name.
    row->setObjectName(identifier_ + ".line" + QString::number(rows_.size()));
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // selection_ is left as it is here; the owner answers with setSelection().
    QObject::connect(row, &kit::ChoiceBar::selectionChanged, this, [this](const QString& key) {
      if (key == selection_) return;
      if (onChoose) onChoose(key);
    });
    static_cast<QVBoxLayout*>(layout())->addWidget(row, 0, Qt::AlignLeft);
    row->show();
    rows_.push_back(row);
  }
  setAccessibleDescription(selection_);
}

void ChoiceBar::setSelection(const QString& key) {
  selection_ = key;
  // Each line gets the key, including those that do not contain it, so a line learns when the
  // choice moved to another.
  for (auto* row : rows_) row->setSelection(key);
  setAccessibleDescription(key);
}

}  // namespace quorvel_app::manager_views::ui
