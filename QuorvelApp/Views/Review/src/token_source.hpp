#pragma once
// Where the windows' design tokens come from: the bundle's tokens (with their built-in copy) of Design/.

#include <QColor>

#include <string_view>
#include <vector>

namespace quorvel_app::window_style::tokens {

int space(std::string_view name);
int size(std::string_view name);
int radius(std::string_view name);
double fontSize(std::string_view name);
QColor color(std::string_view name, bool dark);
std::vector<int> maxResultsChoices();
// The other windows follow the system's appearance: dark when the palette's window colour is dark.
bool darkAppearance();

}  // namespace quorvel_app::window_style::tokens
