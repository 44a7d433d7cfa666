// The desktop's Secret Service (GNOME Keyring, KWallet and the like) over D-Bus through libsecret.

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "quorvel_mac_sync/secret_store.hpp"

namespace quorvel_mac_sync {
namespace {

constexpr const char* service_name = "org.freedesktop.secrets";
constexpr const char* item_label = "Quorvel sync key-file protection";
// A short limit for the probe: a session without a Secret Service must not hold up the helper's start.
constexpr int probe_timeout_ms = 2000;

const SecretSchema& protection_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.quorvel.SyncKeyProtection";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return schema;
}

constexpr const char* purpose = "key-files";
// A Secret Service that accepted the connection but does not answer must not hold up the helper's greeting.
constexpr std::chrono::milliseconds call_limit{5000};

// Cancels the call it is handed to once the time limit has passed.
class CallDeadline {
 public:
  explicit CallDeadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), timer_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!finished_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        }) {}
  ~CallDeadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_all();
    timer_.join();
    g_object_unref(cancellable_);
  }
  CallDeadline(const CallDeadline&) = delete;
  CallDeadline& operator=(const CallDeadline&) = delete;
  GCancellable* cancellable() const { return cancellable_; }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  GCancellable* cancellable_;
  std::thread timer_;
};

std::string take_error(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

// Whether the session bus has the service running or can start it. No bus address means no session bus:
// GLib would otherwise try to launch one of its own.
bool service_answers() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  bool has_bus = address != nullptr && *address != '\0';
  if (!has_bus && runtime != nullptr && *runtime != '\0') {
    std::string socket = std::string(runtime) + "/bus";
    has_bus = ::access(socket.c_str(), F_OK) == 0;
  }
  if (!has_bus) return false;

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  auto call = [&](const char* method, GVariant* parameters) -> GVariant* {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, probe_timeout_ms, nullptr, &error);
    g_clear_error(&error);
    return reply;
  };
  bool found = false;
  if (GVariant* owned = call("NameHasOwner", g_variant_new("(s)", service_name))) {
    gboolean has_owner = FALSE;
    g_variant_get(owned, "(b)", &has_owner);
    found = has_owner != FALSE;
    g_variant_unref(owned);
  }
  if (!found) {
    if (GVariant* names = call("ListActivatableNames", nullptr)) {
      GVariantIter* iter = nullptr;
      g_variant_get(names, "(as)", &iter);
      const gchar* name = nullptr;
      while (g_variant_iter_loop(iter, "&s", &name)) {
        if (std::string_view(name) == service_name) found = true;
      }
      g_variant_iter_free(iter);
      g_variant_unref(names);
    }
  }
  g_object_unref(bus);
  return found;
}

class SecretServiceStore final : public SecretStore {
 public:
  std::expected<std::optional<ProtectionKey>, std::string> load() override {
    GError* error = nullptr;
    const CallDeadline deadline(call_limit);
    gchar* hex =
        secret_password_lookup_sync(&protection_schema(), deadline.cancellable(), &error, "purpose", purpose, nullptr);
    if (error != nullptr) return std::unexpected(take_error(error));
    std::optional<ProtectionKey> key;
    if (hex == nullptr) return key;
    ProtectionKey decoded;
    std::size_t length = 0;
    const char* end = nullptr;
    int rc = sodium_hex2bin(decoded.data(), decoded.size(), hex, std::strlen(hex), nullptr, &length, &end);
    // A stored value that is not a key of ours counts as none; store() then replaces it.
    if (rc == 0 && length == decoded.size() && end != nullptr && *end == '\0') key = decoded;
    secret_password_free(hex);  // wipes the text before freeing it
    return key;
  }

  std::expected<void, std::string> store(const ProtectionKey& key) override {
    char hex[ProtectionKey::size() * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
    GError* error = nullptr;
    gboolean stored = FALSE;
    {
      const CallDeadline deadline(call_limit);
      stored = secret_password_store_sync(&protection_schema(), SECRET_COLLECTION_DEFAULT, item_label, hex,
                                          deadline.cancellable(), &error, "purpose", purpose, nullptr);
    }
    sodium_memzero(hex, sizeof hex);
    if (error != nullptr) return std::unexpected(take_error(error));
    if (!stored) return std::unexpected(std::string("the Secret Service refused the item"));
    return {};
  }
};

}  // namespace

std::unique_ptr<SecretStore> connect_secret_service() {
  if (!service_answers()) return nullptr;
  return std::make_unique<SecretServiceStore>();
}

}  // namespace quorvel_mac_sync
