/*
 * Builds the styled Qt widgets and the confirmation dialog of the review windows from named design
 * tokens. A token name is looked up at the moment of the call, and the resulting number or colour
 * goes into a style sheet string, a palette or a font, so a finished widget keeps those values
 * until it is styled again. The builders hand back raw pointers, and the widgets belong to the Qt
 * parent passed in or to the layout that later adopts them. The one piece of state shared between
 * calls is the override that lets confirm answer without showing a dialog.
 */
#include "quorvel_app/review_views/window_style.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

#include "quorvel_app/review/review_texts.hpp"
#include "token_source.hpp"

namespace quorvel_app::window_style {
namespace {

// The two parts work independently: asked on its own only observes the question and the dialog
// still opens, while answer on its own suppresses the dialog.
struct ConfirmOverride {
    std::optional<bool> answer;
    std::function<void(const QString&)> asked;
};

// A function-local static, so the state is built on first use and lasts for the process. Callers
// get a reference, and an assignment through it is seen by the next confirm.
ConfirmOverride& confirmOverride() {
    static ConfirmOverride state;
    return state;
}

// Returns token names, foreground first, not colours. They are string literals, so the pointers
// stay valid after the call.
std::pair<const char*, const char*> toneColors(Tone tone) {
    switch (tone) {
        case Tone::info: return {"infoFg", "infoBg"};
        case Tone::success: return {"successFg", "successBg"};
        case Tone::warning: return {"warningFg", "warningBg"};
        case Tone::danger: return {"dangerFg", "dangerBg"};
    }
    // Reached only by a value outside the four enumerators, which then takes the info colours.
    return {"infoFg", "infoBg"};
}

// A kit button: as wide as its label plus the horizontal padding, at least its height tall.
class TokenButton final : public QPushButton {
public:
    TokenButton(const QString& title, int height, QWidget* parent) : QPushButton(title, parent), height_(height) {}
    // The extra 2 is the one-pixel border on both sides. If the label is 40 pixels wide and s3 is
    // 12, the width is 40 + 24 + 2 = 66. A tall font wins over the requested height: with height
    // 28, text 16 pixels tall gives 28, but text 30 pixels tall gives 32.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2 * space("s3") + 2, std::max(height_, metrics.height() + 2)};
    }
    // Equal to the size hint, so a layout does not squeeze the button below its whole label.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int height_;
};

// A notice bar's rounded background in its tone's colour.
class InfoBarFrame final : public QWidget {
public:
    InfoBarFrame(QColor background, QWidget* parent) : QWidget(parent), background_(background) {}

protected:
    // The pen is switched off so that no outline is drawn around the fill. The area outside the
    // rounded corners is left unpainted and shows what lies behind.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_);
        const qreal r = radius("md");
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    QColor background_;
};

// HexArgb writes #AARRGGBB, which keeps a token's transparency. The default name() format would
// drop the alpha.
QString css(std::string_view colorName) { return color(colorName).name(QColor::HexArgb); }

// The order of the arg calls matters, because each fills the lowest placeholders still open: the
// three colours take %1 to %3, then radius, padding and height take %4 to %6. The min-height
// excludes the border, so a height of 28 becomes 26 plus two one-pixel edges. The pressed colour
// depends on the fill: surface turns to surface2, and any other fill turns to accentHover.
QString buttonStyle(std::string_view fill, std::string_view foreground, std::string_view border, int height) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: 0px %5px; min-height: %6px; }"
                          " QPushButton:pressed { background: %7; }"
                          " QPushButton:disabled { color: %8; }")
        .arg(css(fill), css(foreground), css(border))
        .arg(radius("sm"))
        .arg(space("s3"))
        .arg(std::max(0, height - 2))
        .arg(css(fill == std::string_view("surface") ? "surface2" : "accentHover"), css("text3"));
}

}  // namespace

// The length comes from the view, so the text needs no terminating zero and may be a slice of a
// longer string.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

int space(std::string_view name) { return tokens::space(name); }
int size(std::string_view name) { return tokens::size(name); }
int radius(std::string_view name) { return tokens::radius(name); }
// The light or dark variant is chosen anew on each call, from the appearance at that moment.
QColor color(std::string_view name) { return tokens::color(name, tokens::darkAppearance()); }
std::vector<int> maxResultsChoices() { return tokens::maxResultsChoices(); }

QFont font(std::string_view sizeName, QFont::Weight weight) {
    QFont f = QApplication::font();
    // Token sizes are the desktop's logical points, which are Qt's device-independent pixels.
    f.setPixelSize(static_cast<int>(tokens::fontSize(sizeName) + 0.5));
    f.setWeight(weight);
    return f;
}

// The identifier also becomes the accessible name, so assistive tools report it in place of the
// widget's visible text.
void identify(QWidget* widget, std::string_view identifier) {
    widget->setObjectName(qs(identifier));
    widget->setAccessibleName(qs(identifier));
}

// The colour goes in through a copy of the label's own palette with one role changed, so the other
// roles stay as they were and no style sheet is needed.
QLabel* label(const QString& text, std::string_view sizeName, QFont::Weight weight, std::string_view colorName,
              QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);  // text from files, manifests and the engine is never markup
    l->setText(text);
    l->setFont(font(sizeName, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color(colorName));
    l->setPalette(palette);
    return l;
}

namespace {

class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of zero lets a layout shrink the label below its text; QLabel's own hint
    // would hold the column open and nothing would ever be elided.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The shortening happens at paint time against the current width, so it follows each resize
    // while text() still returns the whole string.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QRect area = contentsRect();
        painter.drawText(area, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

}  // namespace

// The tool tip carries the full text for when the middle is cut out. It is set once here, so code
// that later changes the text must set the tool tip as well.
QLabel* middleElidedLabel(const QString& text, std::string_view sizeName, std::string_view colorName, QWidget* parent) {
    auto* l = new MiddleElidedLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font(sizeName));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color(colorName));
    l->setPalette(palette);
    l->setToolTip(text);
    return l;
}

// The same height goes to the button's size hint and to its style sheet. Keep the two equal, since
// the fixed size policy makes the hint the actual size.
QPushButton* primaryButton(const QString& title, QWidget* parent) {
    auto* b = new TokenButton(title, size("controlH"), parent);
    b->setFont(font("body", QFont::Medium));
    b->setStyleSheet(buttonStyle("accentSolid", "textOnAccent", "accentSolid", size("controlH")));
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

QPushButton* secondaryButton(const QString& title, int height, QWidget* parent) {
    auto* b = new TokenButton(title, height, parent);
    b->setFont(font("body", QFont::Medium));
    b->setStyleSheet(buttonStyle("surface", "text", "borderStrong", height));
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the width follows the label
    return b;
}

// Can be called again on an existing badge to change its text and tone. The font must be set
// first, because the corner radius is half of the measured height: with text 14 pixels tall and s1
// at 4, h is 18, the radius is 9 and the padding above and below is 2, which gives fully rounded
// ends.
void setBadge(QLabel* badge, const QString& text, Tone tone) {
    const auto [fg, bg] = toneColors(tone);
    badge->setText(text);
    const int h = QFontMetrics(badge->font()).height() + space("s1");
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px %5px; }")
                             .arg(css(fg), css(bg))
                             .arg(h / 2)
                             .arg(space("s1") / 2)
                             .arg(space("s2")));
}

QLabel* badge(const QString& text, Tone tone, QWidget* parent) {
    auto* b = new QLabel(parent);
    b->setTextFormat(Qt::PlainText);
    b->setFont(font("micro", QFont::DemiBold));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setBadge(b, text, tone);
    return b;
}

QLabel* keyCap(const QString& text, QWidget* parent) {
    auto* k = new QLabel(text, parent);
    k->setTextFormat(Qt::PlainText);
    k->setFont(font("caption", QFont::Medium));
    k->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    k->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: %3px; padding: %4px %5px; }")
                         .arg(css("text2"), css("borderStrong"))
                         .arg(radius("sm"))
                         .arg(space("s1") / 2)
                         .arg(space("s2")));
    return k;
}

// An empty message adds no second line. The button appears only when there is both a title for it
// and a callable action, so passing just one of them shows no button.
QWidget* infoBar(Tone tone, const QString& title, const QString& message, const QString& actionTitle,
                 std::function<void()> action, QWidget* parent) {
    const auto [fg, bg] = toneColors(tone);
    auto* bar = new InfoBarFrame(color(bg), parent);
    auto* row = new QHBoxLayout(bar);
    const int pad = space("s3");
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(space("s3"));
    auto* column = new QVBoxLayout;
    column->setSpacing(space("s1"));
    QLabel* t = label(title, "body", QFont::DemiBold, fg);
    t->setWordWrap(true);
    column->addWidget(t);
    if (!message.isEmpty()) {
        QLabel* m = label(message, "caption", QFont::Normal, fg);
        m->setWordWrap(true);
        column->addWidget(m);
    }
    // The stretch of 1 gives the text all the spare width and keeps the button at its own size.
    // Adding the column also makes the bar the parent of the labels in it.
    row->addLayout(column, 1);
    if (!actionTitle.isEmpty() && action) {
        QPushButton* button = secondaryButton(actionTitle, size("controlH"));
        // With the button as the context object, the connection and the stored action go away when
        // the button is destroyed.
        QObject::connect(button, &QPushButton::clicked, button, std::move(action));
        row->addWidget(button);
    }
    bar->setAccessibleName(title);
    bar->setAccessibleDescription(message);
    return bar;
}

// No segment is marked as chosen after construction; the segments get their colours and corners
// only from select, which choiceBar calls straight away.
ChoiceBar::ChoiceBar(std::string_view identifier, const std::vector<std::pair<std::string, QString>>& options,
                     std::function<void(const std::string&)> choose, QWidget* parent)
    : QWidget(parent), identifier_(identifier), choose_(std::move(choose)) {
    identify(this, identifier);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto& [key, title] : options) {
        auto* segment = new QPushButton(title, this);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setObjectName(qs(identifier_ + "." + key));
        segment->setAccessibleName(qs(identifier_ + "." + key));
        // The click handler outlives the options vector, so it captures its own copy of the key.
        const std::string value = key;
        QObject::connect(segment, &QPushButton::clicked, this, [this, value] {
            if (value == selected_) return;  // the selected segment writes nothing
            // The bar is updated before the callback runs, so a callback that looks at the bar
            // finds the new choice already shown.
            select(value);
            if (choose_) choose_(value);
        });
        segments_.emplace_back(key, segment);
        row->addWidget(segment);
    }
}

// Restyles the whole bar without calling choose_, so setting the choice from code does not report
// it back. A key that matches no segment is still stored, and all segments are drawn as
// unselected.
void ChoiceBar::select(const std::string& key) {
    selected_ = key;
    setAccessibleDescription(qs(key));
    const int count = static_cast<int>(segments_.size());
    for (int i = 0; i < count; ++i) {
        const auto& [value, segment] = segments_[static_cast<std::size_t>(i)];
        const bool on = value == key;
        // The qualifier is needed because QWidget::font would otherwise hide the free function;
        // the same goes for size below.
        segment->setFont(window_style::font("body", on ? QFont::DemiBold : QFont::Normal));
        const int r = radius("sm");
        // Only the outer corners are rounded, so the segments read as one bar. With three options
        // the left and right radii are r and 0, then 0 and 0, then 0 and r; a single option is
        // rounded on both sides.
        segment->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 0px %3px; min-height: %4px;"
                           " border-top-left-radius: %5px; border-bottom-left-radius: %5px;"
                           " border-top-right-radius: %6px; border-bottom-right-radius: %6px; }")
                .arg(css(on ? "accentSolid" : "surface2"), css(on ? "textOnAccent" : "text"))
                .arg(space("s3"))
                .arg(window_style::size("controlH"))
                .arg(i == 0 ? r : 0)
                .arg(i == count - 1 ? r : 0));
    }
}

ChoiceBar* choiceBar(std::string_view identifier, const std::vector<std::pair<std::string, QString>>& options,
                     const std::string& selected, std::function<void(const std::string&)> choose, QWidget* parent) {
    auto* bar = new ChoiceBar(identifier, options, std::move(choose), parent);
    bar->select(selected);
    return bar;
}

QLineEdit* textField(const QString& prompt, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(prompt);
    field->setFont(font("body"));
    field->setMinimumHeight(size("controlH") + space("s2"));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                                        " padding: 0px %5px; } QLineEdit:focus { border: 2px solid %6; }")
                             .arg(css("surface2"), css("text"), css("border"))
                             .arg(radius("sm"))
                             .arg(space("s2"))
                             .arg(css("focusRing")));
    return field;
}

// The margins come on top of the strut: if controlH is 28 and s1 is 4, the row is at least 32 + 4
// + 4 = 40 pixels tall.
QWidget* listRow(QWidget* content, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, space("s1"), 0, space("s1"));
    layout->addStrut(size("controlH") + space("s1"));  // at least this tall, taller when the content is
    layout->addWidget(content, 1);
    return row;
}

// Only the thickness is fixed, at one pixel; the length is left to the layout.
QWidget* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QWidget(parent);
    if (orientation == Qt::Horizontal) line->setFixedHeight(1);
    else line->setFixedWidth(1);
    fill(line, "border");
    return line;
}

// A plain QWidget does not paint its palette background unless auto-fill is on. Both roles are set
// because the one used depends on the widget: buttons fill with Button, most others with Window.
void fill(QWidget* widget, std::string_view colorName) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color(colorName));
    palette.setColor(QPalette::Button, color(colorName));
    widget->setPalette(palette);
}

// Blocks until the question is answered and returns true only for the primary button, so Escape or
// closing the box counts as a refusal.
bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& primaryTitle,
             std::string_view primaryIdentifier, std::string_view cancelIdentifier) {
    ConfirmOverride& override = confirmOverride();
    // Runs before the preset answer is checked, so the question is reported whether or not a
    // dialog follows.
    if (override.asked) override.asked(title);
    if (override.answer) return *override.answer;
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(message);
    QPushButton* primary = box.addButton(primaryTitle, QMessageBox::DestructiveRole);
    identify(primary, primaryIdentifier);
    QPushButton* cancel = box.addButton(qs(review::texts::cancel), QMessageBox::RejectRole);
    if (!cancelIdentifier.empty()) identify(cancel, cancelIdentifier);
    // Enter therefore cancels, and the destructive choice has to be picked on purpose.
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == primary;
}

// Replaces both parts at once and stays in force for later confirm calls. Passing no answer and an
// empty function brings back the plain dialog.
void setConfirmAnswer(std::optional<bool> answer, std::function<void(const QString&)> asked) {
    confirmOverride() = {answer, std::move(asked)};
}

}  // namespace quorvel_app::window_style
