#pragma once
// What the editor models stand on: the engine, the main and background queues, timers for toasts, the desktop's
// application look-ups, the file picker and the in-app notifications.

#include <memory>

#include "quorvel_app/manager/app_lookup.hpp"
#include "quorvel_app/manager/file_picker.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/notifications.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::manager {

struct EditorServices {
  std::shared_ptr<const Engine> engine;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<WorkQueue> workQueue;
  std::shared_ptr<Timers> timers;
  std::shared_ptr<const AppLookup> apps;
  std::shared_ptr<FilePicker> picker;
  NotificationCenter* notifications = &NotificationCenter::shared();
};

}  // namespace quorvel_app::manager
