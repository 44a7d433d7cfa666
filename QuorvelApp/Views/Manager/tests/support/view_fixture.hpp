#pragma once
// A scripted engine with a small library, hand-run queues and fakes for the desktop, for the window tests.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "quorvel_app/manager/editor_services.hpp"
#include "quorvel_app/manager/testing/fake_app_lookup.hpp"
#include "quorvel_app/manager/testing/fake_file_picker.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::manager_views::testing {

class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture();

  manager::EditorServices services();
  void settle();
  static nlohmann::json command(std::int64_t id, const std::string& alias, const std::string& type,
                                const std::string& target, const std::string& title = {},
                                const std::string& category = {}, bool enabled = true);
  // A library of four commands of different kinds, in two categories, one disabled.
  void scriptLibrary();

  template <class W = QWidget>
  static W* find(QWidget& root, const QString& identifier) {
    return root.findChild<W*>(identifier);
  }
  quorvel_app::testing::FakeEngine fake;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> mainQueue;
  std::shared_ptr<quorvel_app::testing::ManualWorkQueue> workQueue;
  std::shared_ptr<quorvel_app::testing::FakeClock> clock;
  std::shared_ptr<manager::testing::FakeAppLookup> apps;
  std::shared_ptr<manager::testing::FakeFilePicker> picker;
  NotificationCenter center;
  std::shared_ptr<Engine> engine;
};

}  // namespace quorvel_app::manager_views::testing
