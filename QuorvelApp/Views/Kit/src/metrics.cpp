/*
 * Gives short functions for theme values and helpers for widget identifiers, keyboard focus and
 * background fill. Lengths are rounded to whole points for integer geometry. The focus helpers
 * share one widget property, which marks focus as coming from the keyboard and counts only while
 * the widget really has focus.
 */
#include "quorvel_app/kit/metrics.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include <QWidget>

#include "control_state.hpp"
#include "follow_theme.hpp"

namespace quorvel_app::kit {
namespace {

// Rounds to the nearest whole number, halves away from zero: 12.5 gives 13.
int whole(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

int space(std::string_view key) { return whole(Theme::shared().space(key)); }
int size(std::string_view key) { return whole(Theme::shared().size(key)); }
int radius(std::string_view key) { return whole(Theme::shared().radius(key)); }
QColor color(ColorName name) { return Theme::shared().color(name); }
QFont font(std::string_view role, FontWeight weight) { return Theme::shared().font(role, weight); }
std::vector<int> maxResultsChoices() { return Theme::shared().tokens().launcher().maxResultsChoices; }

namespace {
bool identifiersAsAccessibleNames() {
  // The environment is read once, on first use; later changes to the variable have no effect.
  static const bool asked = [] {
    const char* value = std::getenv("QUORVEL_ACCESSIBLE_IDS");
    return value && std::string_view(value) == "1";
  }();
  return asked;
}
}  // namespace

void identify(QWidget* widget, const QString& identifier) {
  widget->setObjectName(identifier);
  // With the variable set to "1", the identifier replaces an accessible name set earlier.
  if (identifiersAsAccessibleNames()) widget->setAccessibleName(identifier);
}
void identify(QWidget* widget, std::string_view identifier) { identify(widget, qs(identifier)); }

void trackKeyboardFocus(QWidget* widget) { widget->installEventFilter(&detail::KeyboardFocusWatch::shared()); }

bool hasKeyboardFocus(const QWidget* widget) {
  return widget->hasFocus() && widget->property(detail::kKeyboardFocusProperty).toBool();
}

void giveKeyboardFocus(QWidget* widget) {
  // The mark is set before the focus moves, so handlers run by the focus change already see it.
  widget->setProperty(detail::kKeyboardFocusProperty, true);
  widget->setFocus(Qt::TabFocusReason);
}

void moveFocus(QWidget* widget, bool byKeyboard) {
  if (byKeyboard)
    giveKeyboardFocus(widget);
  else
    widget->setFocus(Qt::OtherFocusReason);
}

void fill(QWidget* widget, ColorName name) {
  // Without auto-fill, a plain widget would not paint the Window colour set below.
  widget->setAutoFillBackground(true);
  detail::followTheme(widget, [widget, name] {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Theme::shared().color(name));
    widget->setPalette(palette);
  });
}

}  // namespace quorvel_app::kit
