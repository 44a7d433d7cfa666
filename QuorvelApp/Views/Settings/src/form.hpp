#pragma once
// The grouped form of the settings panes: sections with a header, rows of label and control, and
// captions; a pane's content is rebuilt from its model, keeping the scroll position.

#include <QAbstractButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <string_view>

namespace quorvel_app::settings_views {

class Section {
public:
    explicit Section(QVBoxLayout* rows) : rows_(rows) {}
    // A row: the label on the left, the control on the right.
    void row(const QString& label, QWidget* control);
    void add(QWidget* widget);
    void add(QLayout* layout);
    QAbstractButton* toggle(const QString& title, std::string_view identifier, bool on, std::function<void(bool)> changed);
    void caption(const QString& text, std::string_view identifier = {});
    QVBoxLayout* layout() const { return rows_; }
    // Names the section's box, the container of its rows, for accessibility.
    void name(std::string_view identifier, const QString& label);

private:
    QVBoxLayout* rows_;
};

class Form {
public:
    explicit Form(QWidget* content);
    void add(QWidget* widget);
    // A section with an optional header and footer caption.
    Section section(const QString& header = {}, const QString& footer = {}, std::string_view footerIdentifier = {});

private:
    QVBoxLayout* layout_;
};

// A pane whose content is built afresh by `build` each time `rebuild` is called.
class RebuildingPane : public QScrollArea {
public:
    explicit RebuildingPane(QWidget* parent = nullptr);
    void rebuild();

protected:
    virtual void build(Form& form) = 0;
};

}  // namespace quorvel_app::settings_views
