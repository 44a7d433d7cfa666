#pragma once
// The grouped form of the settings panes: sections with a header, rows of label and control, and
// captions.

#include <QAbstractButton>
#include <QVBoxLayout>

#include <functional>
#include <string_view>

#include "live_region.hpp"

namespace quorvel_app::settings_views {

class Section {
 public:
  explicit Section(QVBoxLayout* rows) : rows_(rows) {}
  // A row: the label on the left, the control on the right.
  void row(const QString& label, QWidget* control);
  void add(QWidget* widget);
  void add(QLayout* layout);
  // A switch, off until its pane shows the setting in it.
  QAbstractButton* toggle(const QString& title, std::string_view identifier, std::function<void(bool)> changed);
  void caption(const QString& text, std::string_view identifier = {});
  // A place for rows that come and go with the value they show, spaced as the section's rows.
  template <class Value>
  LiveRegion<Value>* region() {
    auto* place = new LiveRegion<Value>(rows_->spacing());
    rows_->addWidget(place);
    return place;
  }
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
  template <class Value>
  LiveRegion<Value>* region() {
    auto* place = new LiveRegion<Value>(layout_->spacing());
    layout_->addWidget(place);
    return place;
  }
  // A section with an optional header and footer caption.
  Section section(const QString& header = {}, const QString& footer = {}, std::string_view footerIdentifier = {});

 private:
  QVBoxLayout* layout_;
};

}  // namespace quorvel_app::settings_views
