#pragma once
// The strip that takes the search field's place while arguments are typed: the result's title in an accent
// capsule, then the argument field.

#include <QWidget>

#include "quorvel_app/launcher_views/launcher_style.hpp"
#include "quorvel_app/launcher_views/search_field.hpp"

namespace quorvel_app::launcher_views {

// A small centred label in an accent capsule (a row's alias, the argument bar's title).
class AccentBadge : public QWidget {
  Q_OBJECT
 public:
  explicit AccentBadge(QWidget* parent = nullptr);
  void applyStyle(const LauncherStyle& style);
  // Plain text (titles come from outside), cut at the tail when the badge is too narrow.
  void setText(const QString& text);
  QString text() const { return text_; }
  // The label's natural width rounded up plus twice s2.
  int preferredWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  LauncherStyle style_;
};

class ArgumentBar : public QWidget {
  Q_OBJECT
 public:
  explicit ArgumentBar(QWidget* parent = nullptr);

  void applyStyle(const LauncherStyle& style);
  // Shows the title, empties the field and shows the bar.
  void showTitle(const QString& title);
  SearchField* field() const { return field_; }
  AccentBadge* capsule() const { return capsule_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  AccentBadge* capsule_;
  SearchField* field_;
  LauncherStyle style_;
};

}  // namespace quorvel_app::launcher_views
