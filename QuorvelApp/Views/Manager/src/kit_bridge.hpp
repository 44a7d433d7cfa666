#pragma once
// The manager's and editors' one door to the UI kit and the design tokens: every colour, font size, spacing and
// control the windows use comes through here, by token name.

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "quorvel_app/kit/tone.hpp"

namespace quorvel_app::kit {
class ChoiceBar;
class InfoBar;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views::ui {

using quorvel_app::kit::Tone;
using quorvel_app::kit::toneFromRaw;

// Token look-ups with the missing-token rules: spacing, radii and sizes 0, font sizes 13, colours black.
int space(const char* name);
int radius(const char* name);
int size(const char* name);
QColor color(const char* name);
QColor toneForeground(std::optional<Tone> tone);  // text3 without a tone

QFont font(const char* role, QFont::Weight weight = QFont::Normal);
// A label showing plain text in a token colour and font.
QLabel* label(const QString& text, const char* colorName, const char* role = "body",
              QFont::Weight weight = QFont::Normal);
void setTextColor(QWidget* widget, const char* colorName);

void identify(QWidget* widget, const char* identifier);
void identify(QWidget* widget, const QString& identifier);

QAbstractButton* primaryButton(const QString& title);
QAbstractButton* secondaryButton(const QString& title, int height);
QAbstractButton* dangerButton(const QString& title);
// A borderless button whose text has the given colour.
QPushButton* plainButton(const QString& title, const char* colorName);

// The kit's notice bar, rebuilt when its message changes.
class InfoBar : public QWidget {
 public:
  InfoBar(Tone tone, const QString& title, const QString& message = {}, const QString& actionTitle = {},
          std::function<void()> action = {}, QWidget* parent = nullptr);
  void setMessage(const QString& message);

 private:
  void rebuild();
  Tone tone_;
  QString title_;
  QString message_;
  QString actionTitle_;
  std::function<void()> action_;
  kit::InfoBar* bar_ = nullptr;
};

// The kit's segmented choice, rebuilt when its options change, on one line or `perRow` options per line.
// Segments are identified as identifier + "." + key; pressing the selected one does nothing.
class ChoiceBar : public QWidget {
 public:
  explicit ChoiceBar(const QString& identifier, int perRow = 0, QWidget* parent = nullptr);
  // Options as (key, label) pairs, in order.
  void setOptions(const std::vector<std::pair<QString, QString>>& options);
  void setSelection(const QString& key);
  QString selection() const { return selection_; }
  std::function<void(const QString& key)> onChoose;

 private:
  QString identifier_;
  int perRow_;
  QString selection_;
  std::vector<std::pair<QString, QString>> options_;
  std::vector<kit::ChoiceBar*> rows_;
};

}  // namespace quorvel_app::manager_views::ui
