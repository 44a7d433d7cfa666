#include "quorvel_app/desktop_testing/accessibility_bus.hpp"

#include <dbus/dbus.h>
#include <unistd.h>

#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace quorvel_app::desktop_testing {

namespace {

// The address of the accessibility bus, asked from the launcher once it owns org.a11y.Bus (programs asking before
// would activate a second launcher); "" when it does not answer in time.
std::string askAccessibilityAddress(const std::string& sessionAddress) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(sessionAddress.c_str(), &error);
  if (!connection) {
    dbus_error_free(&error);
    return {};
  }
  dbus_connection_set_exit_on_disconnect(connection, false);
  std::string address;
  if (dbus_bus_register(connection, &error) &&
      waitFor([&] { return dbus_bus_name_has_owner(connection, "org.a11y.Bus", nullptr) != 0; },
              std::chrono::seconds(10))) {
    DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 10000, &error);
    const char* text = nullptr;
    if (reply && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) address = text;
    if (reply) dbus_message_unref(reply);
    dbus_message_unref(call);
  }
  dbus_error_free(&error);
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
  return address;
}

}  // namespace

AccessibilityBus::AccessibilityBus(const std::filesystem::path& folder, const std::vector<std::string>& environment) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  session_.emplace(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + (folder / "session-bus").string(), "--print-address=3"},
      environment, folder / "session-bus.log", fds[1]);
  ::close(fds[1]);
  const std::string address = readAnnouncement(fds[0]);
  if (address.empty()) return;

  std::vector<std::string> launcherEnvironment = environment;
  launcherEnvironment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  launcher_.emplace(std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                    launcherEnvironment, folder / "a11y-bus.log");
  if (!launcher_->started()) return;
  accessibilityAddress_ = askAccessibilityAddress(address);
  if (!accessibilityAddress_.empty()) address_ = address;
}

AccessibilityBus::~AccessibilityBus() {
  // The launcher stops its accessibility bus, and the registry daemon goes with that bus, only when it is asked to
  // quit; killed outright it would leave the bus running.
  if (launcher_ && launcher_->started()) {
    launcher_->terminate();
    launcher_->wait(std::chrono::seconds(5));
  }
  launcher_.reset();
  session_.reset();
}

}  // namespace quorvel_app::desktop_testing
