/*
 * Implements the parts of the fakes that need real work: text editing at UTF-16 offsets over UTF-8
 * strings, building search results, and wiring a controller to its fakes. The constructor prepares
 * what must exist before wiring (log paths, a screen, an empty search reply), and build() then
 * connects everything, so a test can swap a dependency in between. After that, type() and
 * insertText() change the fake field and report it to the controller as a real field would.
 */
#include "support/launcher_fakes.hpp"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "quorvel_app/launcher/text_rules.hpp"

namespace quorvel_app::launcher::testing {

std::size_t FakeSurface::utf16(const std::string& s) { return utf16Length(s); }

namespace {
// The byte offset of the UTF-16 offset `units` in the UTF-8 text `s`.
std::size_t byteOffset(const std::string& s, std::size_t units) {
  // Walks whole characters and never stops inside one. For "音a" and 1 unit it returns 3, the
  // offset of "a".
  std::size_t i = 0;
  while (i < s.size() && units > 0) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A four-byte character uses two units. Taking at most what is left keeps the unsigned count
    // from wrapping when the offset falls between the halves of a pair.
    units -= std::min<std::size_t>(units, length == 4 ? 2 : 1);
    i += length;
  }
  // A sequence cut short at the end could carry i past the text; limiting it keeps replace()
  // within range.
  return std::min(i, s.size());
}
}  // namespace

void FakeSurface::insertText(Field f, const std::string& t) {
  if (f == Field::arguments) {
    args += t;
  } else {
    // In place of the selection, as a field does.
    const std::size_t start = byteOffset(search, caret);
    // Both ends are converted separately, as caret and selection count UTF-16 units while
    // replace() takes bytes.
    const std::size_t end = byteOffset(search, caret + selectionLength);
    search.replace(start, end - start, t);
    caret = utf16(search.substr(0, start + t.size()));
    selectionLength = 0;
  }
  // Reported last, so the listener already sees the new text and caret. Without a living listener
  // the edit still happens.
  if (auto e = events.lock()) e->textChanged(f);
}

nlohmann::json itemJson(const std::string& key, const std::string& kind, const std::string& title,
                        nlohmann::json extra) {
  nlohmann::json j{{"key", key},     {"kind", kind},          {"title", title},
                   {"subtitle", ""}, {"accepts_args", false}, {"score", 0}};
  // Extras are written over the defaults, so {"accepts_args", true} replaces the false above and
  // new names are added.
  for (auto& [k, v] : extra.items()) j[k] = v;
  return j;
}

Launcher::Launcher() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, and the counter separates launchers
  // within one, such as the fixture's and a test's second one.
  perfPath = (std::filesystem::temp_directory_path() / "launcher-perf-").string() + std::to_string(::getpid()) + "-" +
             std::to_string(counter++) + ".jsonl";
  std::remove(perfPath.c_str());
  perf.setPath(perfPath);
  log.setSink(sink);
  Screen screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
  screens->list = {screen};
  screens->main = screen;
  screens->mouse = {100, 100};
  // Lets a search run before a test scripts results: it finds an empty list.
  engine.setSearchReply("[]");
}

Launcher::~Launcher() { std::remove(perfPath.c_str()); }

void Launcher::build() {
  // The router takes this handle and the controller gets the same one, so it has to be opened
  // first.
  engineHandle = engine.open(mainQueue);
  router = std::make_shared<WindowRouter>(engineHandle, *mainQueue);
  router->setFactory(factory);
  LauncherDeps deps;
  deps.engine = engineHandle;
  deps.settings = settings;
  deps.surface = surface;
  deps.screens = screens;
  deps.pasteSource = pasteSource;
  deps.clipboard = clipboard;
  deps.alerts = alerts;
  deps.sounds = sounds;
  deps.running = running;
  // The lambda keeps a bare this, so it must not be called once this Launcher is gone.
  deps.makeInputSwitcher = [this]() -> std::unique_ptr<InputSourceSwitcher> {
    ++switchersMade;
    return std::make_unique<FakeSwitcher>(&switcherLog, switcherNeeded);
  };
  deps.mainQueue = mainQueue;
  deps.workQueue = work;
  deps.timers = &clock;
  deps.clock = &clock;
  deps.perfLog = &perf;
  deps.log = &log;
  controller = LauncherController::create(std::move(deps));
  controller->setRouter(router);
}

void Launcher::answer(const std::vector<nlohmann::json>& items) { engine.setSearchReply(nlohmann::json(items).dump()); }

void Launcher::type(const std::string& text) {
  surface->search = text;
  surface->caret = FakeSurface::utf16(text);
  surface->selectionLength = 0;
  controller->textChanged(Field::search);
}

std::vector<AppWindow> Launcher::routes() const {
  std::vector<AppWindow> out;
  // Windows are listed in the order they were built, including those of earlier steps in the same
  // test.
  for (auto* w : factory->built) out.push_back(w->route);
  return out;
}

std::vector<std::string> Launcher::perfEvents() const {
  std::vector<std::string> out;
  std::ifstream in(perfPath);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line).at("event"));
  return out;
}

}  // namespace quorvel_app::launcher::testing
