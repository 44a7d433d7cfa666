/*
 * Answers lookups of design values by name from the one shared token set, converting them to whole
 * pixels and Qt colours on the way.
 */
#include "token_source.hpp"

#include <QApplication>
#include <QPalette>

#include <cmath>

#include "quorvel_design/tokens.hpp"

namespace quorvel_app::window_style::tokens {
namespace {

const quorvel_design::Tokens& shared() { return quorvel_design::Tokens::shared(); }

// Rounds to the nearest whole number, halves away from zero: 12.5 becomes 13, where a plain cast
// would give 12.
int whole(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace

int space(std::string_view name) { return whole(shared().space(name)); }
int size(std::string_view name) { return whole(shared().size(name)); }
int radius(std::string_view name) { return whole(shared().radius(name)); }
double fontSize(std::string_view name) { return shared().fontSize(name); }

QColor color(std::string_view name, bool dark) {
    const auto known = quorvel_design::colorNameFromRaw(name);
    if (!known) return QColor(Qt::black);  // a missing colour reads as black, as the tokens say
    const quorvel_design::Rgba c =
        shared().color(*known, dark ? quorvel_design::Appearance::dark : quorvel_design::Appearance::light);
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.alpha));
}

std::vector<int> maxResultsChoices() { return shared().launcher().maxResultsChoices; }

// lightness() runs from 0 to 255, so 128 splits it in half: a window colour of grey 32 is dark,
// 240 is light.
bool darkAppearance() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace quorvel_app::window_style::tokens
