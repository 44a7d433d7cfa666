// GSettings, the store IBus's own panel keeps the user's engines in, read through GIO.
#include <gio/gio.h>

#include "quorvel_app/platform/input_method_ports.hpp"

namespace quorvel_app::platform {

// Returns an empty list when the schema or key is absent. Both are looked up first because GIO
// aborts the process on a missing schema or key.
std::vector<std::string> ibusPreloadedEngines() {
  std::vector<std::string> engines;
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return engines;
  // TRUE searches the parent sources too; the schema returned is ours to unref, the default source
  // is not.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.freedesktop.ibus.general", TRUE);
  if (!schema) return engines;
  if (g_settings_schema_has_key(schema, "preload-engines")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    gchar** names = g_settings_get_strv(settings, "preload-engines");
    for (gchar** name = names; name && *name; ++name) engines.emplace_back(*name);
    g_strfreev(names);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return engines;
}

}  // namespace quorvel_app::platform
