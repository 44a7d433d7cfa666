#pragma once
// The tokens as whole numbers, colours and fonts of the current window look, and the two conventions every window
// shares: the identifier of a control is its object name, and a widget's background is a token colour.

#include <string_view>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

#include "quorvel_app/kit/theme.hpp"

class QWidget;

namespace quorvel_app::kit {

QString qs(std::string_view text);

// Rounded to whole points; 0 when the token is missing.
int space(std::string_view key);
int size(std::string_view key);
int radius(std::string_view key);
QColor color(ColorName name);
QFont font(std::string_view role, FontWeight weight = FontWeight::regular);
// The launcher's result counts offered in the settings (5, 8, 12, 20, 30, 50 in the built-in tokens).
std::vector<int> maxResultsChoices();

// The identifier tests find a control by: its object name. The accessible name stays what the control shows,
// except in a run started with QUORVEL_ACCESSIBLE_IDS=1: Qt 6.4 publishes no accessible id over AT-SPI, so the
// end-to-end runs, which find controls from outside, ask for the identifier as the accessible name instead.
void identify(QWidget* widget, std::string_view identifier);
void identify(QWidget* widget, const QString& identifier);
inline void identify(QWidget* widget, const char* identifier) { identify(widget, std::string_view(identifier)); }

// A control of a window's own draws its focus ring only for a focus the keyboard gave it, as the kit's do.
void trackKeyboardFocus(QWidget* widget);
bool hasKeyboardFocus(const QWidget* widget);
// Gives a kit control (or a tracked one) the focus as the keyboard would, ring and all, also before its window
// shows: for the control the keys go to when a window opens.
void giveKeyboardFocus(QWidget* widget);
// Moves the focus to `widget` the way the control that had it got it: as the keyboard would when `byKeyboard`
// (ring and all), otherwise without a ring.
void moveFocus(QWidget* widget, bool byKeyboard);

// Fills the widget's background with a token colour, again after every change of look.
void fill(QWidget* widget, ColorName name);

}  // namespace quorvel_app::kit
