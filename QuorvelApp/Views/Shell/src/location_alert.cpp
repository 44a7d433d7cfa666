/*
 * Builds and shows the one alert box, which deletes itself on closing; the guarded pointer then
 * turns null, and that is what lets show() open a new one.
 */
#include "quorvel_app/shell_views/location_alert.hpp"
#include "quorvel_app/kit/metrics.hpp"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "quorvel_app/shell_views/shell_view_texts.hpp"

namespace quorvel_app::shell_views {
namespace {
// The kit's one conversion of a UTF-8 text.
using kit::qs;
}  // namespace

LocationAlert::~LocationAlert() { delete box_.data(); }

void LocationAlert::show(std::function<void()> onQuit) {
  if (box_) return;
  auto* box = new kit::Confirmation(qs(texts::locationTitle), qs(texts::locationMessage));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->addButton(qs(texts::locationContinue), kit::Confirmation::Role::cancel, "location.continue");
  QPushButton* quit = box->addButton(qs(texts::locationQuit), kit::Confirmation::Role::primary, "location.quit");
  box->setDefaultButton(quit);
  // Both buttons arrive here; onQuit runs for the quit button alone, and an empty function is
  // skipped.
  QObject::connect(box, &kit::Confirmation::buttonClicked, box, [quit, onQuit = std::move(onQuit)](auto* clicked) {
    if (clicked == quit && onQuit) onQuit();
  });
  box_ = box;
  box->show();
  // Centred after show(), since frameGeometry() can count the title bar and borders only once the
  // window is on screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = box->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box->move(frame.topLeft());
  }
  box->raise();
  box->activateWindow();
}

}  // namespace quorvel_app::shell_views
