/*
 * Looks at windows and asks them to close over an X connection of its own. showing() goes through
 * the root's children and keeps the viewable ones whose title holds the text; sendClose() sends a
 * window the message a window manager would. When the constructor reaches no screen, connection_
 * is not set, and these methods answer with nothing or false.
 */
#include "quorvel_app/desktop_testing/x_windows.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorvel_app::desktop_testing {
namespace {

// xcb replies are malloc'ed.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace

XWindows::XWindows(const std::string& display) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
  // xcb_connect() returns an object even on failure, and that one has to be disconnected too.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // The display name picks the screen: ":5.1" gives 1, so the loop advances once. rem is 0 when
  // there is no such screen.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return;
  }
  root_ = screens.data->root;
  connection_ = connection;
}

XWindows::~XWindows() {
  if (connection_) xcb_disconnect(connection_);
}

// The 0 passed for only_if_exists makes the server create an atom for a name it does not know yet.
std::uint32_t XWindows::atom(std::string_view name) const {
  auto reply = owned(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

std::string XWindows::title(std::uint32_t window) const {
  // The length counts 4-byte units, so at most 4096 bytes of the title are read. The value has no
  // terminating null, hence the explicit length below.
  auto reply = owned(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
      nullptr));
  if (!reply) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

bool XWindows::takesClose(std::uint32_t window) const {
  auto reply = owned(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 0, 64), nullptr));
  // A window without the property answers with format 0.
  if (!reply || reply->format != 32) return false;
  const auto* protocols = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 12 bytes are 3 atoms.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  for (int i = 0; i < count; ++i) {
    if (protocols[i] == deleteWindow) return true;
  }
  return false;
}

std::vector<std::uint32_t> XWindows::showing(std::string_view text) const {
  std::vector<std::uint32_t> found;
  if (!connection_) return found;
  auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return found;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    // Only direct children of the root are looked at, and an empty text matches each viewable one.
    if (isShowing(children[i]) && title(children[i]).find(text) != std::string::npos) found.push_back(children[i]);
  }
  return found;
}

bool XWindows::isShowing(std::uint32_t window) const {
  if (!connection_) return false;
  auto attributes =
      owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  // Viewable means that the window and all its ancestors are mapped; a mapped window in an
  // unmapped parent does not count.
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XWindows::sendClose(std::uint32_t window) const {
  if (!connection_ || !takesClose(window)) return false;
  xcb_client_message_event_t message;
  // The event goes out as raw bytes, so the fields not set below must be zero.
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the event to the client that created the window.
  const auto cookie =
      xcb_send_event_checked(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // Waits for the server's verdict. No error means that the event was accepted, not that the
  // window has closed.
  auto error = owned(xcb_request_check(connection_, cookie));
  return !error;
}

}  // namespace quorvel_app::desktop_testing
