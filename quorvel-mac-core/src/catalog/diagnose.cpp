/*
 * Turns the state of one path into a verdict, a sentence and suggested actions. diagnose_path goes
 * from the bundle itself to the hidden keys, then the catalogue, and last the scan roots, so each
 * later answer relies on the earlier tests having passed. It reads the bundle afresh and compares
 * it with the catalogue without changing either. to_json_text then writes the result as JSON.
 */
#include "catalog/diagnose.hpp"

#include <sys/stat.h>

#include "diagnose_texts.hpp"
#include "quorvel_mac_core/json_out.hpp"
#include "quorvel_mac_sys/paths.hpp"
#include "quorvel_mac_sys/text.hpp"

namespace quorvel_mac_core::catalog {
namespace {

using quorvel_mac_sys::fill;
using quorvel_mac_sys::lossy_utf8;

// The helper reason in the order the user understands best: an application inside another bundle is named as
// such even when its name also looks like an uninstaller's.
const char* helper_reason(const bundle::BundleInfo& info) {
  if (info.package_type != "APPL") return texts::reason_not_plain_app;
  if (info.background_only) return texts::reason_background_only;
  if (inside_other_bundle(info.path)) return texts::reason_inside_bundle;
  // Correct only for a bundle that is_helper accepted: with the other three causes ruled out, the
  // name must be the reason.
  return texts::reason_uninstaller;
}

// The folder that holds `path`, by components, so a trailing "/" does not make the bundle its own parent.
std::string parent_text(const std::filesystem::path& path) {
  auto comps = quorvel_mac_sys::path_components(path);
  if (comps.size() <= 1 || comps.back() == "/") return {};
  comps.pop_back();
  std::string out;
  for (const auto& comp : comps) {
    // The root component is itself "/", so no second slash may follow it: "/", "Data", "Tools"
    // join to /Data/Tools.
    if (!out.empty() && out.back() != '/') out += '/';
    out += comp;
  }
  return out;
}

}  // namespace

DiagnosisMatch DiagnosisMatch::of(const AppEntry& entry) {
  return DiagnosisMatch{entry.key, entry.title, lossy_utf8(entry.path.native())};
}

Diagnosis Diagnosis::make(std::string verdict, std::string detail) {
  Diagnosis d;
  d.verdict = std::move(verdict);
  d.detail = std::move(detail);
  return d;
}

std::string Diagnosis::to_json_text() const {
  using namespace json_out;
  std::string out = "{";
  // The true goes with the first key of an object; each element of matches is an object of its own
  // and passes it again for "key".
  append_key(out, "verdict", true);
  append_string(out, verdict);
  append_key(out, "detail");
  append_string(out, detail);
  append_key(out, "actions");
  out += '[';
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) out += ',';
    append_string(out, actions[i]);
  }
  out += ']';
  append_key(out, "matches");
  out += '[';
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    append_key(out, "key", true);
    append_string(out, matches[i].key);
    append_key(out, "title");
    append_string(out, matches[i].title);
    append_key(out, "path");
    append_string(out, matches[i].path);
    out += '}';
  }
  out += ']';
  if (folder) {
    append_key(out, "folder");
    append_string(out, *folder);
  }
  out += '}';
  return out;
}

Diagnosis diagnose_path(const std::filesystem::path& path, const Catalog& catalog,
                        const std::vector<std::filesystem::path>& roots, const std::set<std::string>& hidden) {
  const auto file_name = quorvel_mac_sys::file_name_of(path);
  const std::string name = lossy_utf8(file_name ? *file_name : path.native());

  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !is_app_bundle(path)) {
    return Diagnosis::make("not_an_app", fill(texts::not_an_app, {name}));
  }
  const auto read = bundle::read_bundle(path);
  if (!read) return Diagnosis::make("unreadable", fill(texts::unreadable, {name}));
  if (is_helper(*read)) return Diagnosis::make("not_an_app", fill(texts::filtered, {name, helper_reason(*read)}));

  const AppEntry entry = AppEntry::from_bundle(*read, AppSource::Scan);
  // Hiding is tested before the catalogue, which knows nothing of hidden keys, so a hidden
  // application could otherwise be reported as found.
  if (hidden.contains(entry.key)) {
    auto d = Diagnosis::make("hidden", fill(texts::hidden, {entry.title}));
    d.actions = {"unhide"};
    d.matches = {DiagnosisMatch::of(entry)};
    return d;
  }
  if (const AppEntry* listed = catalog.get(entry.key)) {
    if (quorvel_mac_sys::same_path(listed->path, path)) {
      auto d = Diagnosis::make("found", fill(texts::found, {listed->title}));
      d.matches = {DiagnosisMatch::of(*listed)};
      return d;
    }
    // The key is listed from another path. Losing copies are absent from the list, so this path is
    // looked up among all raw entries; the answer then points to the copy that won.
    for (const auto& copy : catalog.copies(entry.key)) {
      if (quorvel_mac_sys::same_path(copy.path, path)) {
        auto d = Diagnosis::make("duplicate", fill(texts::duplicate, {lossy_utf8(listed->path.native())}));
        d.matches = {DiagnosisMatch::of(*listed)};
        return d;
      }
    }
  }
  // A listed key also gets here when this very copy is not among the catalogue's entries, so a
  // rescan is offered for it as well.
  for (const auto& root : roots) {
    if (quorvel_mac_sys::is_under(path, root)) {
      auto d = Diagnosis::make("not_found", fill(texts::not_scanned_yet, {name}));
      d.actions = {"rescan"};
      return d;
    }
  }
  // The same folder text goes into the sentence and into the folder field, so what the user reads
  // matches what add_root refers to.
  const std::string folder = lossy_utf8(parent_text(path));
  auto d = Diagnosis::make("outside_roots", fill(texts::outside_roots, {name, folder}));
  d.actions = {"add_root"};
  d.folder = folder;
  return d;
}

}  // namespace quorvel_mac_core::catalog
