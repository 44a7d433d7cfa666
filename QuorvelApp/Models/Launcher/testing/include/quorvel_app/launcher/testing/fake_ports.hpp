/*
 * In-memory ports whose public fields serve as both script and record: getters return what a test
 * put in, and calls are logged in vectors or counters. Timing is in the test's hands. FakeAlerts
 * keeps its callback until answer is called, and HeldWorkQueue keeps tasks until runAll, while
 * InlineWorkQueue finishes a task before run returns.
 */
#pragma once
// Small stand-ins for the launcher's ports, for the tests of the launcher and of its views.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/launcher/ports.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::launcher::testing {

// Storing an origin only records it and leaves value alone, so a test that wants the next show to
// use it must set value.rememberedOrigin itself.
class FakeSettings : public LauncherSettings {
 public:
  Settings current() const override { return value; }
  void setRememberedOrigin(const Origin& o) override { remembered.push_back(o); }
  Settings value;
  std::vector<Origin> remembered;
};

class FakeScreens : public ScreenSource {
 public:
  std::vector<Screen> screens() const override { return list; }
  std::optional<Screen> mainScreen() const override { return main; }
  Point pointer() const override { return mouse; }
  std::vector<Screen> list;
  std::optional<Screen> main;
  Point mouse;
};

class FakePasteboard : public Pasteboard {
 public:
  std::vector<std::string> filePaths() const override { return paths; }
  std::optional<std::string> text() const override { return string; }
  void setText(const std::string& t) override {
    // New text replaces the whole content, so the file paths go too.
    paths.clear();
    string = t;
  }
  std::vector<std::string> paths;
  std::optional<std::string> string;
};

class FakeAlerts : public AlertPresenter {
 public:
  // Holds one callback; a second confirmation replaces the first without calling it.
  void confirm(const Confirmation& c, std::function<void(bool)> done) override {
    shown.push_back(c);
    pending = std::move(done);
  }
  // Ends the open confirmation.
  void answer(bool confirmed) {
    // pending is emptied before the call, so a callback may open another confirmation without
    // having it wiped. Calling answer with none open would invoke an empty std::function, which
    // throws.
    auto done = std::move(pending);
    pending = nullptr;
    done(confirmed);
  }
  std::vector<Confirmation> shown;
  std::function<void(bool)> pending;
};

class FakeSounds : public SoundPlayer {
 public:
  void play(SoundCue cue) override { played.push_back(cue); }
  std::vector<SoundCue> played;
};

class FakeRunning : public RunningApps {
 public:
  void start() override { ++starts; }
  bool isRunning(const std::string& id) const override {
    for (const auto& r : running) {
      if (r == id) return true;
    }
    return false;
  }
  void quit(const std::string& key) override { quits.push_back(key); }
  void setOnChange(std::function<void()> f) override { onChange = std::move(f); }
  // running holds bare ids such as "com.x", matched exactly by isRunning; quits holds the keys as
  // passed in.
  std::vector<std::string> running, quits;
  int starts = 0;
  std::function<void()> onChange;
};

class FakeSwitcher : public InputSourceSwitcher {
 public:
  // The log is borrowed and must outlive the switcher; since the test owns it, the order of
  // switches and restores stays readable.
  explicit FakeSwitcher(std::vector<std::string>* log, bool needs) : log_(log), needs_(needs) {}
  bool needsSwitch() override { return needs_; }
  void switchToASCII() override { log_->push_back("switch"); }
  void restore() override { log_->push_back("restore"); }

 private:
  std::vector<std::string>* log_;
  bool needs_;
};

// Runs each task at once, on the calling thread (the launch answers before Return returns).
class InlineWorkQueue : public WorkQueue {
 public:
  void run(WorkPriority, std::function<void()> task) override { task(); }
};

// Keeps tasks until the test runs them (a launch still running).
class HeldWorkQueue : public WorkQueue {
 public:
  void run(WorkPriority, std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void runAll() {
    // Emptiness is tested again after each task, so tasks queued by a running task also run before
    // this returns. Each one leaves the queue before it is called, which lets it queue more.
    while (!tasks.empty()) {
      auto t = std::move(tasks.front());
      tasks.pop_front();
      t();
    }
  }
  std::deque<std::function<void()>> tasks;
};

}  // namespace quorvel_app::launcher::testing
