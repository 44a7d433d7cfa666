/*
 * Translates hot keys stored in macOS terms into X11 ones: a table maps virtual key codes to
 * keysyms, and Carbon modifier bits are mapped one by one. A third function lists the modifier
 * states to grab so that the lock keys make no difference. All three are pure functions without
 * shared state.
 */
#include "quorvel_app/platform/x11_keys.hpp"

#include <array>
#include <utility>

namespace quorvel_app::platform {
namespace {

// These are the fixed bits of the X11 core protocol. Num Lock has none of its own, which is why
// its mask is passed in as a parameter below.
constexpr std::uint16_t kShiftMask = 1 << 0;
constexpr std::uint16_t kLockMask = 1 << 1;
constexpr std::uint16_t kControlMask = 1 << 2;
constexpr std::uint16_t kMod1Mask = 1 << 3;
constexpr std::uint16_t kMod4Mask = 1 << 6;

// macOS ANSI virtual key codes and the X11 keysyms (X11/keysymdef.h values) of the same keys.
constexpr std::array<std::pair<int, std::uint32_t>, 76> kKeys{{
    {0, 'a'},      {11, 'b'},     {8, 'c'},      {2, 'd'},      {14, 'e'},     {3, 'f'},      {5, 'g'},
    {4, 'h'},      {34, 'i'},     {38, 'j'},     {40, 'k'},     {37, 'l'},     {46, 'm'},     {45, 'n'},
    {31, 'o'},     {35, 'p'},     {12, 'q'},     {15, 'r'},     {1, 's'},      {17, 't'},     {32, 'u'},
    {9, 'v'},      {13, 'w'},     {7, 'x'},      {16, 'y'},     {6, 'z'},      {29, '0'},     {18, '1'},
    {19, '2'},     {20, '3'},     {21, '4'},     {23, '5'},     {22, '6'},     {26, '7'},     {28, '8'},
    {25, '9'},     {27, '-'},     {24, '='},     {33, '['},     {30, ']'},     {41, ';'},     {39, '\''},
    {42, '\\'},    {43, ','},     {47, '.'},     {44, '/'},     {50, '`'},     {49, ' '},     {36, 0xff0d},  // Return
    {48, 0xff09},                                                                                            // Tab
    {53, 0xff1b},                                                                                            // Escape
    {51, 0xff08},                                                                              // BackSpace
    {117, 0xffff},                                                                             // Delete
    {115, 0xff50},                                                                             // Home
    {119, 0xff57},                                                                             // End
    {116, 0xff55},                                                                             // Prior
    {121, 0xff56},                                                                             // Next
    {123, 0xff51},                                                                             // Left
    {124, 0xff53},                                                                             // Right
    {125, 0xff54},                                                                             // Down
    {126, 0xff52},                                                                             // Up
    {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0},  {118, 0xffc1}, {96, 0xffc2},  {97, 0xffc3},   // F1-F6
    {98, 0xffc4},  {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},  // F7-F12
    {105, 0xffca}, {107, 0xffcb}, {113, 0xffcc},                                               // F13-F15
}};

}  // namespace

// A linear search is enough for a table this small. A code without an entry gives nullopt, which
// registration reports as an unknown key.
std::optional<std::uint32_t> keysymForMacKeyCode(std::int64_t keyCode) {
  for (const auto& [code, keysym] : kKeys) {
    if (code == keyCode) return keysym;
  }
  return std::nullopt;
}

// Command becomes Mod4, usually the Super key, and Option becomes Mod1, usually Alt. For example
// 0x300, Command with Shift, gives 64 | 1 = 65. Unknown bits are dropped, so a mask made only of
// those yields 0, a hot key without modifiers.
std::uint16_t x11ModifiersForCarbonMask(std::int64_t carbonMask) {
  std::uint16_t modifiers = 0;
  if (carbonMask & 0x100) modifiers |= kMod4Mask;
  if (carbonMask & 0x200) modifiers |= kShiftMask;
  if (carbonMask & 0x800) modifiers |= kMod1Mask;
  if (carbonMask & 0x1000) modifiers |= kControlMask;
  return modifiers;
}

// A grab matches the exact modifier state, so a key grabbed only with its base modifiers would
// stop working while Caps Lock or Num Lock is on. For base 76 and Num Lock 16 the list is 76, 78,
// 92 and 94.
std::vector<std::uint16_t> lockVariants(std::uint16_t base, std::uint16_t numLockMask) {
  std::vector<std::uint16_t> variants{base, static_cast<std::uint16_t>(base | kLockMask)};
  // With no Num Lock, or with it on the Caps Lock bit, the two extra variants would repeat the
  // first two and grab the same combination twice.
  if (numLockMask != 0 && numLockMask != kLockMask) {
    variants.push_back(static_cast<std::uint16_t>(base | numLockMask));
    variants.push_back(static_cast<std::uint16_t>(base | kLockMask | numLockMask));
  }
  return variants;
}

}  // namespace quorvel_app::platform
