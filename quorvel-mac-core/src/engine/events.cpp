/*
 * Turns an engine event into one JSON object by appending text straight to a string, without
 * building a JSON tree. The visitor opens the object and writes the fields, and event_json adds
 * the closing brace.
 */
#include "quorvel_mac_core/events.hpp"

#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core {
namespace {

using namespace json_out;

// Each overload must call type() first, as it writes the opening brace, and must leave the object
// open. An event without fields stops there, giving {"type":"commands_changed"} once closed.
struct Writer {
  std::string& out;

  void type(std::string_view name) {
    out += "{\"type\":";
    append_string(out, name);
  }
  void operator()(const events::CatalogChanged& e) {
    type("catalog_changed");
    append_key(out, "apps");
    append_uint(out, e.apps);
    append_key(out, "added");
    append_uint(out, e.added);
    append_key(out, "removed");
    append_uint(out, e.removed);
  }
  void operator()(const events::CommandsChanged&) { type("commands_changed"); }
  void operator()(const events::SettingsChanged&) { type("settings_changed"); }
  void operator()(const events::Warning& e) {
    type("warning");
    append_key(out, "message");
    append_string(out, e.message);
  }
  void operator()(const events::AccountChanged&) { type("account_changed"); }
  void operator()(const events::SyncStatus& e) {
    type("sync_status");
    append_key(out, "enabled");
    append_bool(out, e.enabled);
    append_key(out, "running");
    append_bool(out, e.running);
    append_key(out, "ok");
    append_bool(out, e.ok);
    append_key(out, "paused");
    append_bool(out, e.paused);
    append_key(out, "error");
    append_optional_string(out, e.error);
    append_key(out, "text");
    append_string(out, e.text);
    append_key(out, "tone");
    append_string(out, e.tone);
    append_key(out, "last_sync_ms");
    // The key is written either way, so readers find null rather than a missing field.
    if (e.last_sync_ms) {
      append_int(out, *e.last_sync_ms);
    } else {
      out += "null";
    }
  }
};

}  // namespace

std::string event_json(const EngineEvent& event) {
  std::string out;
  out.reserve(128);
  // An event type added to the variant does not compile until Writer has an overload that accepts
  // it.
  std::visit(Writer{out}, event);
  out.push_back('}');
  return out;
}

}  // namespace quorvel_mac_core
