#pragma once
// A settings pane is built once and then follows its models in place: a change sets the values of the controls
// that are there and rebuilds only a region whose widgets come and go (live_region.hpp), so the control the user
// just changed keeps the keyboard (and its ring) and Tab goes on from it in the order the pane is drawn.

#include <QPointer>
#include <QScrollArea>

#include "form.hpp"

class QAbstractButton;

namespace quorvel_app::settings_views {

class LivePane : public QScrollArea {
 public:
  explicit LivePane(QWidget* parent = nullptr);

 protected:
  // Builds the controls, then shows the models in them; each pane's constructor calls it once.
  void setUp();
  // Shows the models again on a later turn: the control that changed a model is still inside its own signal.
  void refreshLater();

  virtual void build(Form& form) = 0;
  // Sets every control and region from the models.
  virtual void refresh() = 0;

 private:
  void refreshNow();
  void chainTabs();

  bool pending_ = false;
  // A control that had the keyboard until it was disabled (a button busy with its own work), and where Qt moved
  // the keyboard meanwhile; the keyboard goes back once the control is enabled again and has not moved on since.
  QPointer<QWidget> parked_;
  QPointer<QWidget> parkedAt_;
  bool parkedByKeyboard_ = false;
};

// Sets a switch without telling its listeners: the value shown is the model's, no change by the user.
void showChecked(QAbstractButton* button, bool on);

}  // namespace quorvel_app::settings_views
