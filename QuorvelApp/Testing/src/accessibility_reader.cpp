#include "quorvel_app/desktop_testing/accessibility_reader.hpp"

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel_app::desktop_testing {

// The reader speaks the AT-SPI protocol on a connection of its own rather than through libatspi. Through libatspi,
// which caches every element it meets and updates that cache from what the bus sends while it waits for a reply,
// a test program now and then ended after a passing run with LeakSanitizer reporting a string GLib had allocated
// for it. Here nothing is kept between two looks, and no GLib state exists in the test program at all.

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kComponent = "org.a11y.atspi.Component";
// The registry's root element lists the applications.
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
// AT-SPI's numbers for the states and the coordinate type read here.
constexpr int kStateChecked = 4;
constexpr int kStateEnabled = 8;
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;
constexpr dbus_uint32_t kScreenCoordinates = 0;
// An application that does not answer in this time counts as gone.
constexpr int kReplyMilliseconds = 2000;

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// One element: the bus name of its application and its object path.
struct Element {
  std::string bus;
  std::string path;
};

// Positions `iter` on the reply's first argument when it has the D-Bus type `type`.
bool firstArgument(const Message& reply, int type, DBusMessageIter& iter) {
  return reply && dbus_message_iter_init(reply.get(), &iter) && dbus_message_iter_get_arg_type(&iter) == type;
}

// Calls `each` with every item of the array the reply answers, while the items have the D-Bus type `type`.
template <typename Each>
void eachItem(const Message& reply, int type, Each each) {
  DBusMessageIter iter, array;
  if (!firstArgument(reply, DBUS_TYPE_ARRAY, iter)) return;
  for (dbus_message_iter_recurse(&iter, &array); dbus_message_iter_get_arg_type(&array) == type;
       dbus_message_iter_next(&array)) {
    if (!each(array)) return;
  }
}

class Look {
 public:
  explicit Look(DBusConnection* connection) : connection_(connection) {}

  // The reply to a method call with `append` adding its arguments; nothing on an error or when none comes in time.
  template <typename Append>
  Message call(const Element& element, const char* interface, const char* method, Append append) const {
    Message message{dbus_message_new_method_call(element.bus.c_str(), element.path.c_str(), interface, method)};
    if (!message) return nullptr;
    DBusMessageIter arguments;
    dbus_message_iter_init_append(message.get(), &arguments);
    if (!append(arguments)) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    Message reply{dbus_connection_send_with_reply_and_block(connection_, message.get(), kReplyMilliseconds, &error)};
    dbus_error_free(&error);
    return reply;
  }
  Message call(const Element& element, const char* interface, const char* method) const {
    return call(element, interface, method, [](DBusMessageIter&) { return true; });
  }

  std::vector<Element> children(const Element& element) const {
    std::vector<Element> found;
    eachItem(call(element, kAccessible, "GetChildren"), DBUS_TYPE_STRUCT, [&](DBusMessageIter& item) {
      DBusMessageIter fields;
      dbus_message_iter_recurse(&item, &fields);
      const char* bus = nullptr;
      const char* path = nullptr;
      if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_STRING) return true;
      dbus_message_iter_get_basic(&fields, &bus);
      if (!dbus_message_iter_next(&fields) || dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_OBJECT_PATH) {
        return true;
      }
      dbus_message_iter_get_basic(&fields, &path);
      found.push_back({bus, path});
      return true;
    });
    return found;
  }

  // The state bits, the first word holding states 0 to 31; 0 when the element does not answer.
  std::uint64_t states(const Element& element) const {
    std::uint64_t bits = 0;
    int word = 0;
    eachItem(call(element, kAccessible, "GetState"), DBUS_TYPE_UINT32, [&](DBusMessageIter& item) {
      dbus_uint32_t value = 0;
      dbus_message_iter_get_basic(&item, &value);
      bits |= std::uint64_t{value} << (32 * word);
      return ++word < 2;
    });
    return bits;
  }

  std::string stringProperty(const Element& element, const char* interface, const char* name) const {
    std::string value;
    readProperty(element, interface, name, DBUS_TYPE_STRING, [&](DBusMessageIter& variant) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&variant, &text);
      value = text ? text : "";
    });
    return value;
  }
  dbus_int32_t intProperty(const Element& element, const char* interface, const char* name) const {
    dbus_int32_t value = 0;
    readProperty(element, interface, name, DBUS_TYPE_INT32,
                 [&](DBusMessageIter& variant) { dbus_message_iter_get_basic(&variant, &value); });
    return value;
  }

  // The single string a method answers; "" when it answers none.
  std::string stringReply(const Message& reply) const {
    DBusMessageIter iter;
    const char* text = nullptr;
    if (!firstArgument(reply, DBUS_TYPE_STRING, iter)) return {};
    dbus_message_iter_get_basic(&iter, &text);
    return text ? text : "";
  }

  std::vector<std::string> interfaces(const Element& element) const {
    std::vector<std::string> names;
    eachItem(call(element, kAccessible, "GetInterfaces"), DBUS_TYPE_STRING, [&](DBusMessageIter& item) {
      const char* name = nullptr;
      dbus_message_iter_get_basic(&item, &name);
      names.emplace_back(name);
      return true;
    });
    return names;
  }

  std::string text(const Element& element) const {
    const dbus_int32_t start = 0;
    const dbus_int32_t end = intProperty(element, kText, "CharacterCount");
    return stringReply(call(element, kText, "GetText", [&](DBusMessageIter& arguments) {
      return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &start) &&
             dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &end);
    }));
  }

  ScreenRect extents(const Element& element) const {
    ScreenRect rect;
    const Message reply = call(element, kComponent, "GetExtents", [](DBusMessageIter& arguments) {
      return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &kScreenCoordinates) != 0;
    });
    DBusMessageIter iter, fields;
    if (!firstArgument(reply, DBUS_TYPE_STRUCT, iter)) return rect;
    dbus_message_iter_recurse(&iter, &fields);
    for (int* value : {&rect.x, &rect.y, &rect.width, &rect.height}) {
      if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_INT32) break;
      dbus_int32_t number = 0;
      dbus_message_iter_get_basic(&fields, &number);
      *value = number;
      dbus_message_iter_next(&fields);
    }
    return rect;
  }

 private:
  // Calls `read` with the property's value when it has the D-Bus type `type`.
  template <typename Read>
  void readProperty(const Element& element, const char* interface, const char* name, int type, Read read) const {
    const Message reply = call(element, DBUS_INTERFACE_PROPERTIES, "Get", [&](DBusMessageIter& arguments) {
      return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &interface) &&
             dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &name);
    });
    DBusMessageIter iter, variant;
    if (!firstArgument(reply, DBUS_TYPE_VARIANT, iter)) return;
    dbus_message_iter_recurse(&iter, &variant);
    if (dbus_message_iter_get_arg_type(&variant) == type) read(variant);
  }

  DBusConnection* connection_;
};

bool has(std::uint64_t states, int state) { return (states >> state) & 1; }

AccessibleElement describe(const Look& look, const Element& element, std::uint64_t states) {
  AccessibleElement described;
  described.role = look.stringReply(look.call(element, kAccessible, "GetRoleName"));
  described.description = look.stringProperty(element, kAccessible, "Description");
  described.enabled = has(states, kStateEnabled);
  described.checked = has(states, kStateChecked);
  described.focused = has(states, kStateFocused);
  for (const auto& interface : look.interfaces(element)) {
    if (interface == kText) described.text = look.text(element);
    if (interface == kComponent) described.extents = look.extents(element);
  }
  return described;
}

// Depth first through showing elements only: hidden pages and steps stay in the tree, with their own elements
// carrying the same names as those on screen.
std::optional<AccessibleElement> search(const Look& look, const Element& node, std::string_view name,
                                        std::string_view within, bool inScope, bool applications) {
  for (const Element& child : look.children(node)) {
    const std::uint64_t states = look.states(child);
    // Applications carry no showing state of their own.
    if (!applications && !has(states, kStateShowing)) continue;
    const std::string childName = look.stringProperty(child, kAccessible, "Name");
    if (inScope && childName == name) return describe(look, child, states);
    auto found = search(look, child, name, within, inScope || childName == within, false);
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace

AccessibilityReader::AccessibilityReader(const std::string& address) {
  if (address.empty()) return;
  DBusError error;
  dbus_error_init(&error);
  connection_ = dbus_connection_open_private(address.c_str(), &error);
  if (connection_) {
    dbus_connection_set_exit_on_disconnect(connection_, false);
    if (!dbus_bus_register(connection_, &error)) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
      connection_ = nullptr;
    }
  }
  dbus_error_free(&error);
}

AccessibilityReader::~AccessibilityReader() {
  if (!connection_) return;
  dbus_connection_close(connection_);
  dbus_connection_unref(connection_);
}

std::optional<AccessibleElement> AccessibilityReader::find(std::string_view name, std::string_view within) const {
  if (!connection_) return std::nullopt;
  return search(Look(connection_), Element{kRegistry, kRootPath}, name, within, within.empty(), true);
}

}  // namespace quorvel_app::desktop_testing
