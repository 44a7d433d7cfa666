// The command manager of the real program under Xvfb, at 10,000 and 100,000 commands, measured from outside: input
// is sent with XTest and the window's pixels below the toolbar and beside the editor (the list and the sidebar) are
// read again and again. A step is over when they have been still for a quiet spell and the program answers a ping
// (a window that does not repaint because its thread is busy is not still); the figure is the time from the input
// until the region first showed what it finally shows.
// Figures: a keystroke in the search field (median and p95 over typing and erasing), opening the window (first and
// warm), saving an edited command until its row shows it, select all then disable, and the app's memory (all of
// it resident, and what it allocated itself) before opening, with the window open and after closing it, with the
// machine's load average beside them. The controls' places are read once over AT-SPI from a small library (the
// layout does not depend on the library), so the measured runs carry no accessibility bridge. QUORVEL_BENCH_PROGRAM
// runs another build of the program. Reports figures; never fails.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "benchmark_library.hpp"
#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using quorvel_app::desktop_testing::AccessibilityReader;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::spawnProcess;
using quorvel_app::desktop_testing::waitFor;

// A step is over once nothing has changed for this long and the program's thread is free; longer than the engine
// takes for any answer in the background.
constexpr auto kQuiet = 1500ms;
// For writes, which the engine may take seconds over while the window waits calmly.
constexpr auto kWriteQuiet = 6s;
// A batch over the whole library runs in parts, for longer than one write, while the window shows no change.
constexpr auto kBatchQuiet = 20s;
constexpr auto kStepLimit = 60s;
// After the program has answered, what it had queued is painted within this.
constexpr auto kAfterPing = 200ms;
// The toolbar (the search field and its blinking caret), the editor pane (its fields' carets) and the foot, where
// toasts come and go, are left out.
constexpr int kToolbarHeight = 60;
constexpr int kEditorWidth = 402;
constexpr int kFootHeight = 90;

std::string program() {
  const char* other = std::getenv("QUORVEL_BENCH_PROGRAM");
  return other && *other ? other : QUORVEL_APP_PROGRAM;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double loadAverage() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

// A figure of /proc/<pid>/status in megabytes: "VmRSS" is all resident memory, "RssAnon" what the program
// allocated itself, without the pages of libraries and fonts it has read, which the system shares and can drop.
double statusMb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
  return 0;
}

struct Memory {
  double resident = 0;
  double anonymous = 0;
};

Memory memoryOf(pid_t pid) { return {statusMb(pid, "VmRSS"), statusMb(pid, "RssAnon")}; }

// Places of the controls, relative to the manager window's origin.
struct Layout {
  std::map<std::string, std::pair<int, int>> at;
  bool complete() const { return at.size() == 6; }
};

// The program under one display, driven with XTest and watched through the benchmark's own connection.
class Session {
 public:
  Session(const fs::path& root, int commands, bool accessible) : sandbox_(root) {
    if (sandbox_.display().empty()) return;
    if (accessible && !sandbox_.startAccessibility()) return;
    fs::create_directories(root / "data");
    fillBenchmarkLibrary(root / "data", commands);
    app_ = spawnProcess({program(), "--data-dir", (root / "data").string(), "--test-hotkey", "--no-open", "--perf-log",
                         (root / "perf.jsonl").string()},
                        sandbox_.environment(), root / "app.log");
    x_ = XOpenDisplay(sandbox_.display().c_str());
    // A window may go away between listing it and reading it; that error is no reason to end the run.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The program's answers to pings go to the root window.
    if (x_) XSelectInput(x_, DefaultRootWindow(x_), StructureNotifyMask | SubstructureNotifyMask);
    ready_ = x_ && app_ > 0 &&
             waitFor([&] { return readFile(root / "app.log").find("hotkey registered") != std::string::npos; }, 120s);
  }
  ~Session() {
    if (app_ > 0) {
      ::kill(app_, SIGTERM);
      ::waitpid(app_, nullptr, 0);
    }
    if (x_) XCloseDisplay(x_);
  }
  bool ready() const { return ready_; }
  pid_t app() const { return app_; }
  DesktopSandbox& sandbox() { return sandbox_; }

  void key(const std::vector<KeySym>& chord) {
    for (auto sym : chord) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, sym), True, CurrentTime);
    for (auto it = chord.rbegin(); it != chord.rend(); ++it)
      XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, *it), False, CurrentTime);
    XFlush(x_);
  }
  void click(int x, int y) {
    XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
  }
  void clickAt(const Layout& layout, const std::string& name) {
    const auto [dx, dy] = layout.at.at(name);
    const auto [ox, oy] = origin();
    click(ox + dx, oy + dy);
  }

  // The mapped top-level window titled "命令管理器", or 0.
  Window manager() {
    Window root = DefaultRootWindow(x_), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(x_, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(x_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      XTextProperty name;
      if (XGetTextProperty(x_, children[i], &name, XInternAtom(x_, "_NET_WM_NAME", False)) && name.value) {
        if (std::string(reinterpret_cast<char*>(name.value), name.nitems) == "命令管理器") found = children[i];
        XFree(name.value);
      }
    }
    if (children) XFree(children);
    return found;
  }
  std::pair<int, int> origin() {
    const Window window = manager();
    int x = 0, y = 0;
    Window child = 0;
    if (window) XTranslateCoordinates(x_, window, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // Time from `since` until the watched region first showed what it shows once the step is over; none when the
  // window is gone or never settles.
  // A step whose input changes nothing in the region still keeps a busy program from painting anything else: the
  // step lasts at least until the program has answered a ping sent right after the input.
  std::optional<double> settled(Clock::time_point since, Clock::duration quiet = kQuiet) {
    std::size_t last = 0;
    auto lastChange = since;
    auto stillSince = since;
    const auto deadline = since + kStepLimit;
    bool first = true;
    bool answered = false;
    std::optional<long> firstPing;
    std::optional<Clock::time_point> firstAnswer;
    while (Clock::now() < deadline) {
      const Window window = manager();
      if (!window) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if (!firstPing) firstPing = sendPing(window);
      if (!firstAnswer && answeredPing(*firstPing)) firstAnswer = Clock::now();
      const auto pixels = capture(window);
      const auto now = Clock::now();
      if (first || pixels != last) {
        // A first look taken some time after the input may already show the change: count it from then.
        if (!first || now - since > 2ms) lastChange = now;
        stillSince = now;
        last = pixels;
        first = false;
        answered = false;
      } else if (answered ? now - stillSince >= kAfterPing : now - stillSince >= quiet) {
        if (answered) return ms(std::max(lastChange, firstAnswer.value_or(lastChange)) - since);
        // Still pixels prove nothing while the program's thread is busy: it must answer first, then stay still.
        const long serial = sendPing(window);
        while (!answeredPing(serial)) {
          if (Clock::now() > deadline) return std::nullopt;
          std::this_thread::sleep_for(1ms);
        }
        if (!firstAnswer) firstAnswer = Clock::now();
        answered = true;
        stillSince = Clock::now();
      }
    }
    return std::nullopt;
  }
  bool waitClosed() {
    return waitFor([&] { return manager() == 0; }, kStepLimit, 5ms);
  }
  bool showLauncher() {
    key({XK_Control_L, XK_Alt_L, XK_Super_L, XK_y});
    // The log marks the panel shown; the keyboard reaches it a moment later, and a key sent before that is lost.
    const auto before = shownMarks();
    return waitFor([&] { return shownMarks() > before; }, 10s, 2ms) &&
           waitFor([&] { return focusOnAWindow(); }, 10s, 2ms);
  }

 private:
  // A hash of the watched region's pixels.
  std::size_t capture(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x_, window, &attributes) || attributes.height <= kToolbarHeight + kFootHeight ||
        attributes.width <= kEditorWidth)
      return 0;
    XImage* image =
        XGetImage(x_, window, 0, kToolbarHeight, static_cast<unsigned>(attributes.width - kEditorWidth),
                  static_cast<unsigned>(attributes.height - kToolbarHeight - kFootHeight), AllPlanes, ZPixmap);
    if (!image) return 0;
    const std::string_view pixels(
        image->data, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height));
    const auto hash = std::hash<std::string_view>{}(pixels);
    XDestroyImage(image);
    return hash;
  }
  // Sends the window manager's ping to the window; the program answers it on its main thread, to the root window.
  long sendPing(Window window) {
    const long serial = ++pings_;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "_NET_WM_PING", False));
    event.xclient.data.l[1] = serial;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(x_, window, False, NoEventMask, &event);
    XFlush(x_);
    return serial;
  }
  // Whether the answer to ping `serial` (or a later one) has come.
  bool answeredPing(long serial) {
    const long pingAtom = static_cast<long>(XInternAtom(x_, "_NET_WM_PING", False));
    while (XPending(x_)) {
      XEvent answer;
      XNextEvent(x_, &answer);
      if (answer.type == ClientMessage && answer.xclient.data.l[0] == pingAtom)
        answered_ = std::max(answered_, answer.xclient.data.l[1]);
    }
    return answered_ >= serial;
  }
  // Whether the keyboard goes to a mapped window other than one the manager showed before.
  bool focusOnAWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(x_)) return false;
    XWindowAttributes attributes;
    return XGetWindowAttributes(x_, focus, &attributes) && attributes.map_state == IsViewable && focus != manager();
  }
  std::size_t shownMarks() const {
    const auto log = readFile(sandbox_.root() / "perf.jsonl");
    std::size_t count = 0;
    for (std::size_t at = log.find("\"shown\""); at != std::string::npos; at = log.find("\"shown\"", at + 1)) ++count;
    return count;
  }

  DesktopSandbox sandbox_;
  pid_t app_ = -1;
  Display* x_ = nullptr;
  bool ready_ = false;
  long pings_ = 0;
  long answered_ = 0;  // the latest ping answered
};

bool openManager(Session& session) {
  if (!session.showLauncher()) return false;
  session.key({XK_Control_L, XK_l});
  return true;
}

// The controls' places, read over AT-SPI from a run with three commands.
Layout readLayout() {
  Layout layout;
  Session session(fs::temp_directory_path() / ("qv-manager-layout-" + std::to_string(::getpid())), 3, true);
  if (!session.ready() || session.sandbox().accessibilityBus().empty()) return layout;
  AccessibilityReader reader(session.sandbox().accessibilityBus());
  if (!reader.ready() || !openManager(session)) return layout;
  auto place = [&](const std::string& key, const std::string& name) {
    std::optional<quorvel_app::desktop_testing::AccessibleElement> found;
    if (!waitFor([&] { return (found = reader.find(name)).has_value(); }, 20s)) return;
    const auto [ox, oy] = session.origin();
    layout.at[key] = {found->extents.centreX() - ox, found->extents.centreY() - oy};
  };
  place("list", "manager.list");
  place("select", "manager.select.toggle");
  if (layout.at.contains("list")) {
    // The first row sits at the top of the list.
    auto list = reader.find("manager.list");
    const auto [ox, oy] = session.origin();
    if (list) layout.at["row"] = {list->extents.centreX() - ox, list->extents.y - oy + 20};
  }
  if (layout.at.contains("row")) {
    session.clickAt(layout, "row");
    place("title", "manager.editor.title");
    place("save", "manager.editor.save");
  }
  if (layout.at.contains("select")) {
    session.clickAt(layout, "select");
    place("all", "manager.select.all");
    place("disable", "manager.select.disable");
    session.clickAt(layout, "select");
  }
  layout.at.erase("list");
  return layout;
}

const Layout& layout() {
  static const Layout shared = readLayout();
  return shared;
}

void BM_ManagerWindow(benchmark::State& state) {
  const int commands = static_cast<int>(state.range(0));
  if (!layout().complete()) {
    state.SkipWithError("the controls' places could not be read over AT-SPI (Xvfb or the accessibility bus)");
    return;
  }
  for (auto _ : state) {
    Session session(
        fs::temp_directory_path() / ("qv-manager-bench-" + std::to_string(::getpid()) + "-" + std::to_string(commands)),
        commands, false);
    if (!session.ready()) {
      state.SkipWithError("the program did not start under Xvfb");
      return;
    }
    state.counters["load_at_start"] = loadAverage();
    std::this_thread::sleep_for(1s);  // the engine's start-up work settles
    const Memory before = memoryOf(session.app());

    // Open, first time.
    if (!session.showLauncher()) {
      state.SkipWithError("the launcher did not show");
      return;
    }
    auto pressed = Clock::now();
    session.key({XK_Control_L, XK_l});
    const auto first = session.settled(pressed, kWriteQuiet);
    state.counters["open_first_ms"] = first.value_or(-1);
    const Memory open = memoryOf(session.app());

    // Search: type a text key by key, then erase it.
    std::vector<double> keystrokes;
    session.clickAt(layout(), "row");  // the editor opens; the window has the keyboard
    session.settled(Clock::now());
    for (const std::string text : {"cmd12", "cmd99", "mand 5"}) {
      session.key({XK_Control_L, XK_f});
      std::vector<KeySym> keys;
      for (char c : text) keys.push_back(c == ' ' ? XK_space : static_cast<KeySym>(c));
      for (std::size_t i = 0; i < text.size(); ++i) keys.push_back(XK_BackSpace);
      for (auto sym : keys) {
        pressed = Clock::now();
        session.key({sym});
        if (auto took = session.settled(pressed)) keystrokes.push_back(*took);
      }
    }
    state.counters["search_key_ms_p50"] = percentile(keystrokes, 0.5);
    state.counters["search_key_ms_p95"] = percentile(keystrokes, 0.95);
    state.counters["search_keys"] = static_cast<double>(keystrokes.size());

    // Save one edited command until its row shows it.
    session.clickAt(layout(), "title");
    session.key({XK_End});
    session.key({XK_x});
    session.settled(Clock::now());
    pressed = Clock::now();
    session.clickAt(layout(), "save");
    state.counters["save_ms"] = session.settled(pressed, kWriteQuiet).value_or(-1);

    // Select all, then disable.
    session.clickAt(layout(), "select");
    session.settled(Clock::now());
    session.clickAt(layout(), "all");
    session.settled(Clock::now());
    pressed = Clock::now();
    session.clickAt(layout(), "disable");
    state.counters["select_all_disable_ms"] = session.settled(pressed, kBatchQuiet).value_or(-1);
    session.clickAt(layout(), "select");
    session.settled(Clock::now());

    // Close, then open again.
    session.key({XK_Control_L, XK_w});
    session.waitClosed();
    std::this_thread::sleep_for(1s);
    const Memory after = memoryOf(session.app());
    if (session.showLauncher()) {
      pressed = Clock::now();
      session.key({XK_Control_L, XK_l});
      state.counters["open_warm_ms"] = session.settled(pressed, kWriteQuiet).value_or(-1);
    }
    state.counters["rss_before_mb"] = before.resident;
    state.counters["rss_open_mb"] = open.resident;
    state.counters["rss_closed_mb"] = after.resident;
    state.counters["anon_before_mb"] = before.anonymous;
    state.counters["anon_open_mb"] = open.anonymous;
    state.counters["anon_closed_mb"] = after.anonymous;
    state.counters["load_at_end"] = loadAverage();
  }
}
BENCHMARK(BM_ManagerWindow)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
