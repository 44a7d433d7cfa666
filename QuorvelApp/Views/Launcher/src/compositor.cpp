/*
 * Decides from the Qt platform name whether windows are composited, and on X11 asks the server for
 * the compositing manager's selection owner. Nothing is cached, so an X11 call can wait for two
 * server replies.
 */
#include "compositor.hpp"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include <QGuiApplication>

namespace quorvel_app::launcher_views {

bool windowsAreComposited() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
  if (platform != QLatin1String("xcb")) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  // A compositing manager owns the selection _NET_WM_CM_S<screen> (the default screen here).
  const char name[] = "_NET_WM_CM_S0";
  // The 0 makes the server create the atom if it doesn't exist yet; the length leaves out the
  // closing null character.
  auto atomCookie = xcb_intern_atom(c, 0, sizeof(name) - 1, name);
  // xcb replies are allocated with malloc, so they must be released with free.
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(xcb_intern_atom_reply(c, atomCookie, nullptr),
                                                                      &std::free);
  if (!atom) return false;
  auto ownerCookie = xcb_get_selection_owner(c, atom->atom);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, ownerCookie, nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
}

}  // namespace quorvel_app::launcher_views
