#pragma once
// A place in a window for widgets that show one value (a notice, a list, a page of onboarding): they are built again
// only when the value differs from the one they show, so while it stays the same its controls stay the very widgets
// they are, and the keyboard, its ring and the Tab order with them. Whatever a window sets in place afterwards (a
// switch, a status line) the builder keeps by pointer; nothing is looked up again by name.

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace quorvel_app::settings_views {

// The part of a region that does not depend on its value: the swap of its widgets and the keyboard's hand-over.
class RegionSlot : public QWidget {
 public:
  // `spacing` between the widgets it holds.
  explicit RegionSlot(int spacing, QWidget* parent = nullptr);

  // Where the keyboard goes when the control that had it has no equivalent among the new widgets; it is asked
  // after the build, so it may answer one of them.
  void setFallbackFocus(std::function<QWidget*()> fallback) { fallback_ = std::move(fallback); }

 protected:
  // Puts what `build` adds to a fresh column in place of the old widgets; hidden while that is nothing. A control
  // of the new widgets with the identifier of the one that had the keyboard takes it over, ring and all.
  void replace(const std::function<void(QVBoxLayout&)>& build);

 private:
  int spacing_;
  QWidget* page_ = nullptr;
  std::function<QWidget*()> fallback_;
};

template <class Value>
class LiveRegion final : public RegionSlot {
 public:
  using RegionSlot::RegionSlot;

  // Shows `value`: `build(column, value)` makes its widgets when it differs from the value shown last (by ==),
  // and nothing happens otherwise. True when the widgets were built again.
  template <class Build>
  bool show(const Value& value, Build&& build) {
    if (shown_ && *shown_ == value) return false;
    shown_ = value;
    const Value& current = *shown_;
    replace([&](QVBoxLayout& column) { build(column, current); });
    return true;
  }

 private:
  std::optional<Value> shown_;
};

}  // namespace quorvel_app::settings_views
