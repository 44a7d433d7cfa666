#pragma once
// The windows' one door to the design tokens and their shared controls: every colour, size, spacing and font of
// the review, recovery, settings and onboarding windows comes through here. Text from outside is
// always shown as plain text.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_app::window_style {

enum class Tone { info, success, warning, danger };

QString qs(std::string_view text);

int space(std::string_view name);     // "s1" … "s6"; 0 when missing
int size(std::string_view name);      // "controlH" …; 0 when missing
int radius(std::string_view name);    // "sm", "md"
QColor color(std::string_view name);  // "text", "text2", "accent", …
QFont font(std::string_view sizeName, QFont::Weight weight = QFont::Normal);
// The launcher's result counts offered in the settings (5, 8, 12, 20, 30, 50 in the built-in tokens).
std::vector<int> maxResultsChoices();

// The accessibility identifier: objectName and accessibleName.
void identify(QWidget* widget, std::string_view identifier);

// A plain-text label in a token font and colour.
QLabel* label(const QString& text, std::string_view sizeName = "body", QFont::Weight weight = QFont::Normal,
              std::string_view colorName = "text", QWidget* parent = nullptr);
// A one-line plain-text label that shortens its text in the middle when it does not fit (paths).
QLabel* middleElidedLabel(const QString& text, std::string_view sizeName = "body", std::string_view colorName = "text",
                          QWidget* parent = nullptr);
QPushButton* primaryButton(const QString& title, QWidget* parent = nullptr);
QPushButton* secondaryButton(const QString& title, int height, QWidget* parent = nullptr);
QLabel* badge(const QString& text, Tone tone, QWidget* parent = nullptr);
void setBadge(QLabel* badge, const QString& text, Tone tone);
QLabel* keyCap(const QString& text, QWidget* parent = nullptr);
// A notice bar; the action button only when both the title and the action are given.
QWidget* infoBar(Tone tone, const QString& title, const QString& message, const QString& actionTitle = {},
                 std::function<void()> action = {}, QWidget* parent = nullptr);
// A segmented choice; each option's identifier is the bar's identifier + "." + its key.
class ChoiceBar;
ChoiceBar* choiceBar(std::string_view identifier, const std::vector<std::pair<std::string, QString>>& options,
                     const std::string& selected, std::function<void(const std::string&)> choose,
                     QWidget* parent = nullptr);
// A single-line text field in the kit's style, with its prompt as placeholder.
QLineEdit* textField(const QString& prompt, QWidget* parent = nullptr);
// The settings panes' row container.
QWidget* listRow(QWidget* content, QWidget* parent = nullptr);
// A thin horizontal or vertical divider in the border colour.
QWidget* divider(Qt::Orientation orientation, QWidget* parent = nullptr);
// Fills a widget's background with a token colour.
void fill(QWidget* widget, std::string_view colorName);

// A modal confirmation: true when the primary (destructive) button was chosen. Tests replace the
// dialog with `setConfirmAnswer`.
bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& primaryTitle,
             std::string_view primaryIdentifier, std::string_view cancelIdentifier = {});
// Answers every later confirmation without a dialog (nothing: show dialogs again); each question
// asked is handed to `asked` when given.
void setConfirmAnswer(std::optional<bool> answer, std::function<void(const QString& title)> asked = {});

class ChoiceBar : public QWidget {
public:
    ChoiceBar(std::string_view identifier, const std::vector<std::pair<std::string, QString>>& options,
              std::function<void(const std::string&)> choose, QWidget* parent);
    void select(const std::string& key);
    const std::string& selected() const { return selected_; }

private:
    std::string identifier_;
    std::vector<std::pair<std::string, QPushButton*>> segments_;
    std::function<void(const std::string&)> choose_;
    std::string selected_;
};

}  // namespace quorvel_app::window_style
